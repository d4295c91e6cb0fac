// Anchors the library until its first sources land.
namespace norla {
int UiFolderLinked() { return 1; }
}  // namespace norla
