// Anchors the library until its first sources land.
namespace norla {
int P2pFolderLinked() { return 1; }
}  // namespace norla
