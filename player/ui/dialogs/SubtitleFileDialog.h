#pragma once
// The system's open-file dialog for subtitle files, owned by the main window.
#include <QPointer>
#include <QWidget>

#include "player/playback/SubtitlesAndLyrics.h"

namespace norla {

class SubtitleFileDialog : public SubtitleFileChooser {
  public:
    explicit SubtitleFileDialog(QWidget* owner) : owner_(owner) {}
    std::string ChooseFile(std::string_view title, std::string_view filterText,
                           std::string_view patterns) override;

  private:
    QPointer<QWidget> owner_;
};

}  // namespace norla
