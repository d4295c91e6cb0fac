// Qt and mpv implementations of the platform interfaces are added beside this file.
namespace norla {
int QtPlatformLinked() {
    return 1;
}
}  // namespace norla
