/*
 * Builds the non-modal next-episode offer. The title sits as wrapped plain text above a button
 * box. Its "下一集" button accepts and its "关闭" button rejects. The dialog deletes itself once
 * closed, so a holder must not use its pointer after that.
 */
#include "player/ui/dialogs/NextEpisodePrompt.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace norla {

NextEpisodePrompt::NextEpisodePrompt(QWidget* owner, const QString& title)
    : QDialog(owner), next_(new QPushButton(QString::fromUtf8("下一集"), this)) {
    setWindowTitle(QString::fromUtf8("下一集"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* text = new QLabel(title, this);
    // Plain text keeps a title that holds markup characters from being shown as rich text.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(next_, QDialogButtonBox::AcceptRole);
    buttons->addButton(QString::fromUtf8("关闭"), QDialogButtonBox::RejectRole);
    next_->setDefault(true);
    next_->setFocus();
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(buttons);
}

}  // namespace norla
