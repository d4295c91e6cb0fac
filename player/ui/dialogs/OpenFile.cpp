/*
 * Turns the player's "|"-separated GBK filter into a Qt name filter, runs the standard open dialog
 * with it, and gives back the chosen path in the local encoding.
 */
#include "player/ui/dialogs/OpenFile.h"

#include <QFileDialog>
#include <QStringList>

#include "player/core/Text.h"
#include "player/platform/qt/QtText.h"

namespace norla {

std::string MediaFileFilter() {
    return Gbk(
        "媒体文件|*.wmv;*.asf;*.swf;*.flv;*.f4v;*.mp4;*.hlv;*.mp2;*.mp3;*.wma;*.avi;*.mkv;*.vob;"
        "*.pfv;*.ts;*.mpg;*.mts;*.mpeg;*.m3u8;*.rm;*.rmvb;*.dat;*.tp|播放列表|*.m3u;*.m3u8|"
        "所有文件|*.*");
}

QString QtNameFilter(std::string_view gbkFilter) {
    const QStringList parts = FromLocal(gbkFilter).split(QLatin1Char('|'));
    QStringList filters;
    // Parts are read in pairs, description then pattern list, and a trailing description with no
    // patterns is dropped. For example, "A|*.x;*.y|B|*.*" gives "A (*.x *.y);;B (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // "*.*" means every file, with or without an extension.
        patterns.replaceInStrings(QStringLiteral("*.*"), QStringLiteral("*"));
        filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

std::string AskMediaFile(QWidget* owner) {
    const QString file = QFileDialog::getOpenFileName(owner, QString::fromUtf8("打开本地媒体文件"),
                                                      QString(), QtNameFilter(MediaFileFilter()));
    // Cancelling yields an empty QString, which maps to an empty string, so callers test for
    // empty.
    return file.isEmpty() ? std::string() : ToLocal(file);
}

}  // namespace norla
