/*
 * Builds a Qt file-dialog filter from a label and patterns, and returns the chosen path in the
 * local code page, or "" on cancel.
 */
#include "player/ui/dialogs/SubtitleFileDialog.h"

#include <QFileDialog>

#include "player/core/Text.h"
#include "player/platform/qt/QtText.h"

namespace norla {

std::string SubtitleFileDialog::ChooseFile(std::string_view title, std::string_view filterText,
                                           std::string_view patterns) {
    // Qt reads the patterns between the parentheses as a space-separated list.
    const std::string name(filterText.substr(0, FindText(filterText, "(")));
    // For example, the label "Subtitles (*.srt)" with the patterns "*.srt;*.ass" gives "Subtitles
    // (*.srt *.ass)".
    const std::string filter = name + "(" + ReplaceAll(patterns, ";", " ") + ")";
    const QString chosen =
        QFileDialog::getOpenFileName(owner_, FromLocal(title), QString(), FromLocal(filter));
    return chosen.isEmpty() ? std::string() : ToLocal(chosen);
}

}  // namespace norla
