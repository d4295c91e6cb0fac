// Anchors the library until its first sources land.
namespace norla {
int ChannelsFolderLinked() { return 1; }
}  // namespace norla
