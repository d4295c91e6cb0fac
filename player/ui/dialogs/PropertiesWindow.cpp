/*
 * Builds the read-only properties dialog with two stacked text boxes, the report above the
 * address. It centres the dialog on the owner's screen, or on the primary screen when there is no
 * owner. The press handler stores where the left button went down relative to the frame, and the
 * move handler keeps that point under the cursor.
 */
#include "player/ui/dialogs/PropertiesWindow.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include "player/core/Text.h"
#include "player/platform/qt/QtText.h"

namespace norla {
namespace {

// Each box spans the parent's width less 10 pixels on each side, so the parent must already have
// its final size, which is why the constructor fixes the size first.
QPlainTextEdit* MakeBox(QWidget* parent, std::string_view text, int y, int height) {
    auto* box = new QPlainTextEdit(parent);
    box->setReadOnly(true);
    box->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    box->setLineWidth(1);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; color: black; }"));
    // Qt keeps "\n" as the line break; "\r\n" would show a stray mark.
    box->setPlainText(FromLocal(ReplaceAll(text, "\r\n", "\n")));
    box->setGeometry(10, y, parent->width() - 20, height);
    return box;
}

}  // namespace

PropertiesWindow::PropertiesWindow(QWidget* owner, std::string_view report,
                                   std::string_view address)
    : QDialog(owner) {
    setWindowTitle(FromLocal(Gbk("属性")));
    setFixedSize(600, 300);
    // The report takes y 5 to 185 and the address y 190 to 258 of the 300-pixel window.
    report_ = MakeBox(this, report, 5, 180);
    address_ = MakeBox(this, address, 190, 68);
    // With no screen at all, the dialog stays where Qt places it.
    if (const QScreen* screen =
            owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

// For example, a press at global (500, 300) on a frame at (400, 250) stores (100, 50).
void PropertiesWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        grip_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    QDialog::mousePressEvent(event);
}

void PropertiesWindow::mouseMoveEvent(QMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) != 0)
        move(event->globalPosition().toPoint() - grip_);
    QDialog::mouseMoveEvent(event);
}

}  // namespace norla
