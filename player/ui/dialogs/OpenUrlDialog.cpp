/*
 * OpenUrlWindow is a self-deleting dialog. Its editable combo box lists the URL history, the field
 * is prefilled from the clipboard, and the field text is reported through confirmed or
 * addAsPlaylist. OpenUrlDialog holds at most one such window through a QPointer. It passes a
 * confirmation to the window's history, and when the history accepts the address it starts the
 * play timer, whose routine plays the stored address later. Any confirmation, or an
 * add-as-playlist the handler accepts, closes the window.
 */
#include "player/ui/dialogs/OpenUrlDialog.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include "player/platform/qt/QtText.h"
#include "player/ui/window/ImageButton.h"
#include "player/ui/window/UiLook.h"

using namespace Qt::StringLiterals;

namespace norla {
namespace {

// The OK and Cancel pictures: the word on the controls' background, lighter under the pointer.
class WordButton : public ImageButton {
  public:
    // Both picture paths are empty because the control draws itself in paintEvent, at a fixed
    // 27-pixel height and a width that defaults to 64.
    WordButton(const char* utf8Word, QWidget* parent, int width = 64)
        : ImageButton(QString(), QString(), parent), word_(QString::fromUtf8(utf8Word)) {
        setFixedSize(width, 27);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The button is lit only while hovered, enabled and not pressed, so a press shows the
        // plain background again.
        const bool lit = underMouse() && isEnabled() && !isDown();
        painter.setPen(Qt::NoPen);
        painter.setBrush(lit ? kWindowColour.lighter(150) : kWindowColour);
        painter.drawRoundedRect(QRectF(rect()), 3, 3);
        painter.setPen(kPopupTextColour);
        painter.drawText(rect(), Qt::AlignCenter, word_);
    }

  private:
    QString word_;
};

}  // namespace

OpenUrlWindow::OpenUrlWindow(QWidget* owner, const std::filesystem::path& historyFile)
    : QWidget(owner, Qt::Dialog), history_(historyFile) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf8("打开URL"));
    setFixedSize(428, 160);

    auto* label = new QLabel(
        QString::fromUtf8("支持的协议 - (http|https|rtsp|rtmp|ftp|rtp|sop|p2p|tvbus|vjms)"), this);
    label->setGeometry(24, 12, 376, 24);

    list_ = new QComboBox(this);
    list_->setEditable(true);
    // NoInsert keeps typed text out of the list, so its items come only from the history.
    list_->setInsertPolicy(QComboBox::NoInsert);
    list_->setGeometry(24, 42, 376, list_->sizeHint().height());
    list_->view()->setMinimumHeight(168);
    list_->setMaxVisibleItems(8);
    // The history is loaded first and the clipboard prefill set afterwards, so the field shows the
    // prefill rather than a history item.
    LoadUrlHistory();
    const QString clipboard = QGuiApplication::clipboard()->text();
    // ClipboardPrefill decides from the clipboard text whether anything goes into the field; when
    // it gives nothing, the field stays empty.
    if (const auto prefill = ClipboardPrefill(ToLocal(clipboard)))
        list_->setEditText(FromLocal(*prefill));
    connect(list_, &QComboBox::activated, this, [this](int index) { OnHistorySelect(index); });

    ok_ = new WordButton("确定", this);
    ok_->move(120, 85);
    cancel_ = new WordButton("取消", this);
    cancel_->move(256, 85);
    connect(ok_, &ImageButton::clicked, this, [this] { Q_EMIT confirmed(list_->currentText()); });
    connect(cancel_, &ImageButton::clicked, this, &QWidget::close);
    // Offered for web addresses: only their answer tells a channel list from a stream.
    addPlaylist_ = new WordButton("添加为播放列表", this, 120);
    addPlaylist_->move(24, 124);
    const auto offer = [this](const QString& text) {
        const QString trimmed = text.trimmed();
        addPlaylist_->setVisible(trimmed.startsWith(u"http://"_s, Qt::CaseInsensitive) ||
                                 trimmed.startsWith(u"https://"_s, Qt::CaseInsensitive));
    };
    connect(list_, &QComboBox::editTextChanged, this, offer);
    // This is called once by hand so that the button's visibility matches the prefilled text
    // before any edit happens.
    offer(list_->currentText());
    connect(addPlaylist_, &ImageButton::clicked, this,
            [this] { Q_EMIT addAsPlaylist(list_->currentText().trimmed()); });
    // Enter in the field confirms the same way OK does, with the untrimmed field text.
    connect(list_->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { Q_EMIT confirmed(list_->currentText()); });
}

void OpenUrlWindow::keyPressEvent(QKeyEvent* event) {
    // Only a bare Escape closes the window; other keys, and Escape with a modifier, go on to
    // QWidget.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OpenUrlWindow::LoadUrlHistory() {
    history_.Load();
    // The blocker stops the rebuild from emitting the combo box's signals, such as editTextChanged
    // to the playlist-button check.
    const QSignalBlocker quiet(list_);
    list_->clear();
    for (const std::string& item : history_.Items())
        list_->addItem(FromLocal(item));
    // No item is left selected after loading, so the field stays free for typing or the prefill.
    list_->setCurrentIndex(-1);
}

void OpenUrlWindow::OnHistorySelect(int index) {
    if (list_->count() == 0 || index < 0)
        return;
    // The history decides what the picked index is. Only an ordinary entry leaves the field as the
    // combo box filled it.
    const UrlHistory::Selection selection = history_.Select(static_cast<size_t>(index));
    if (selection == UrlHistory::Selection::Entry)
        return;  // the combo box put the entry's text into the field
    const QSignalBlocker quiet(list_);
    // After the clear entry is picked, the list is rebuilt from whatever the history now holds.
    if (selection == UrlHistory::Selection::Cleared) {
        list_->clear();
        for (const std::string& item : history_.Items())
            list_->addItem(FromLocal(item));
    }
    // For every pick that is not an ordinary entry, the field is emptied so the picked item's text
    // does not stay in it.
    list_->setCurrentIndex(-1);
    list_->setEditText(QString());
}

OpenUrlDialog::OpenUrlDialog(QWidget* owner, std::filesystem::path historyFile, PlayRecord& record,
                             PlayTimer startPlayTimer, PlayAddress playAddress)
    : owner_(owner),
      historyFile_(std::move(historyFile)),
      record_(record),
      startPlayTimer_(std::move(startPlayTimer)),
      playAddress_(std::move(playAddress)) {}

OpenUrlDialog::~OpenUrlDialog() {
    // The QPointer reads null once the window has closed and deleted itself, and deleting null
    // does nothing.
    delete window_.data();
}

void OpenUrlDialog::OpenUrlWindow() {
    // A second request while a window is open neither raises nor focuses the existing one.
    if (window_)
        return;
    window_ = new norla::OpenUrlWindow(owner_, historyFile_);  // deletes itself on close
    QObject::connect(window_.data(), &OpenUrlWindow::confirmed,
                     [this](const QString& text) { ConfirmOpenUrl(text); });
    QObject::connect(window_.data(), &OpenUrlWindow::addAsPlaylist, [this](const QString& text) {
        // The window closes only when the handler reports the address was taken; on false, or with
        // no handler set, it stays open.
        if (addPlaylist_ && addPlaylist_(ToLocal(text)))
            CloseOpenUrlWindow();
    });
    window_->show();
    window_->activateWindow();
    window_->List()->setFocus();
}

void OpenUrlDialog::ConfirmOpenUrl(const QString& fieldText) {
    // The check is needed because the window may already be gone; the close below runs either way.
    if (window_) {
        // The list the window shows is the one the new history is made from.
        if (window_->History().Confirm(ToLocal(fieldText), record_, address_) && startPlayTimer_)
            startPlayTimer_([this] {
                if (playAddress_)
                    playAddress_(address_);
            });
    }
    CloseOpenUrlWindow();
}

void OpenUrlDialog::CloseOpenUrlWindow() {
    // close() deletes the window through WA_DeleteOnClose, and the QPointer then reads null.
    if (window_)
        window_->close();
}

}  // namespace norla
