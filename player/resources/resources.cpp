// Anchors the resource library; the pictures are compiled in by qt_add_resources.
namespace norla {
int ResourcesLinked() {
    return 1;
}
}  // namespace norla
