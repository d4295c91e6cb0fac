/*
 * Adapts the platform Dialogs interface to Qt, holding the owner weakly so that boxes made after
 * the owner is gone get no parent.
 */
#pragma once
// Message boxes owned by a window.
#include <QPointer>
#include <QWidget>

#include "player/platform/Dialogs.h"

namespace norla {

class QtDialogs : public Dialogs {
  public:
    explicit QtDialogs(QWidget* owner) : owner_(owner) {}
    MessageAnswer ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                              MessageButtons buttons) override;
    void ShowNotice(std::string_view text, std::string_view caption) override;

  private:
    QPointer<QWidget> owner_;
};

}  // namespace norla
