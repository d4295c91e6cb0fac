/*
 * Opens a local file through Qt's desktop services and reports whether the open succeeded.
 */
#include "player/platform/qt/QtDesktopOpener.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

namespace norla {

bool QtDesktopOpener::OpenFile(const std::filesystem::path& file) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(file.c_str())));
}

}  // namespace norla
