#pragma once
// Offered when an episode has played to its end: the next one's title and a "下一集" button.
// It never blocks the player; a newer offer replaces it.
#include <QDialog>
#include <QPushButton>
#include <QString>

namespace norla {

class NextEpisodePrompt : public QDialog {
    Q_OBJECT
  public:
    // `title` is the next episode's; accepted() when the button is pressed.
    NextEpisodePrompt(QWidget* owner, const QString& title);

    QPushButton* NextButton() const { return next_; }

  private:
    QPushButton* next_;
};

}  // namespace norla
