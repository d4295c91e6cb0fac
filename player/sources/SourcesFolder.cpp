// Anchors the library until its first sources land.
namespace norla {
int SourcesFolderLinked() { return 1; }
}  // namespace norla
