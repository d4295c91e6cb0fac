// Platform interfaces are header-only; this file anchors the library.
namespace norla {
int PlatformLinked() {
    return 1;
}
}  // namespace norla
