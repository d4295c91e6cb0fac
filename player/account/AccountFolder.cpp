// Anchors the library until its first sources land.
namespace norla {
int AccountFolderLinked() { return 1; }
}  // namespace norla
