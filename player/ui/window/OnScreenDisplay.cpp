/*
 * Draws the on-screen display as a mouse-transparent, see-through child that always covers its
 * player area. The constructor sizes it to the area and watches the area's resizes through
 * eventFilter. Each Show or Set call stores its text and calls Refresh, which shows and raises the
 * widget while anything is due and hides it otherwise. The two single-shot timers decide how long
 * the channel and volume bands stay, and also call Refresh when they run out. paintEvent then
 * draws one rounded band per item in use.
 */
#include "player/ui/window/OnScreenDisplay.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "player/core/Text.h"
#include "player/platform/qt/QtText.h"

namespace norla {
namespace {

// Sizes as parts of the player area's height, so that texts follow the window.
constexpr double kTextPerHeight = 1.0 / 22;
constexpr int kSmallestText = 13;
constexpr int kMarginPx = 16;
constexpr int kGapPx = 6;
// A translucent band keeps white text readable on a white picture.
const QColor kBandColour(0, 0, 0, 150);

// Example: a 660-pixel-high area gives 660 / 22 = 30-pixel text, while a 200-pixel area would give
// 9 and is raised to 13.
int TextPixels(int areaHeight) {
    return std::max(kSmallestText, static_cast<int>(areaHeight * kTextPerHeight));
}

// A band with its lines, placed with its top-left corner (or top-right when `right`) at `at`.
QRect DrawBand(QPainter& painter, const QStringList& lines, QPoint at, bool right, int pixels) {
    // The font is set on the painter, so later bands in the same paintEvent start from this size
    // unless they set their own.
    QFont font = painter.font();
    font.setPixelSize(pixels);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    // Half the text size pads each side. The band's height adds one padding in all, split as half
    // above and half below the lines. Example: 30-pixel text gives 15 pixels of padding and a
    // corner radius of 7.5.
    const int padding = pixels / 2;
    const QSize band(width + 2 * padding, metrics.height() * int(lines.size()) + padding);
    QRect box(at, band);
    // With `right`, `at` becomes the band's top-right corner, so the band grows leftwards from the
    // right margin.
    if (right)
        box.moveTopRight(at);
    QPainterPath path;
    path.addRoundedRect(QRectF(box), padding / 2.0, padding / 2.0);
    painter.fillPath(path, kBandColour);
    painter.setPen(Qt::white);
    int y = box.top() + padding / 2;
    for (const QString& line : lines) {
        painter.drawText(QRect(box.left() + padding, y, width, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += metrics.height();
    }
    // The box is returned so that callers can stack the next band below it.
    return box;
}

}  // namespace

OnScreenDisplay::OnScreenDisplay(QWidget* playerArea) : QWidget(playerArea) {
    setObjectName(QStringLiteral("OnScreenDisplay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    // Single-shot timers end each band by themselves; restarting one while it runs extends that
    // band.
    channelTimer_.setSingleShot(true);
    volumeTimer_.setSingleShot(true);
    connect(&channelTimer_, &QTimer::timeout, this, [this] { Refresh(); });
    connect(&volumeTimer_, &QTimer::timeout, this, [this] { Refresh(); });
    // The widget starts out covering the area, and eventFilter keeps it covering the area after
    // resizes.
    setGeometry(playerArea->rect());
    playerArea->installEventFilter(this);
    // Hidden until Refresh finds something to show.
    hide();
}

void OnScreenDisplay::ShowChannel(const QString& channel, const QString& programme) {
    channel_ = channel;
    programme_ = programme;
    // Starting the timer before Refresh matters, because Refresh and paintEvent use isActive to
    // decide whether the channel band is due.
    channelTimer_.start(kChannelShownMs);
    Refresh();
}

void OnScreenDisplay::ShowVolume(int level) {
    volume_ = FromLocal(Gbk("音量：")) + QString::number(level) + QStringLiteral("%");
    volumeTimer_.start(kVolumeShownMs);
    Refresh();
}

void OnScreenDisplay::SetPaused(bool paused) {
    // Unchanged values return early, so repeated calls cause no extra raise or repaint.
    if (paused_ == paused)
        return;
    paused_ = paused;
    Refresh();
}

void OnScreenDisplay::SetEngineText(const QString& text) {
    if (engineText_ == text)
        return;
    engineText_ = text;
    Refresh();
}

void OnScreenDisplay::Refresh() {
    const bool anything =
        channelTimer_.isActive() || volumeTimer_.isActive() || paused_ || !engineText_.isEmpty();
    if (anything) {
        // Raised on every refresh so it stays above the video widget, which may be restacked in
        // the meantime.
        raise();
        show();
        update();
    } else {
        hide();
    }
}

bool OnScreenDisplay::eventFilter(QObject* watched, QEvent* event) {
    // Only resizes of the player area are followed. The event still goes on, so the area handles
    // its own resize as usual.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void OnScreenDisplay::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int pixels = TextPixels(height());
    int top = kMarginPx;
    // Items stack from the top margin. While the channel band shows, the engine text moves down to
    // the channel band's bottom plus a 6-pixel gap.
    if (channelTimer_.isActive()) {
        QStringList lines{channel_};
        if (!programme_.isEmpty())
            lines << programme_;
        top = DrawBand(painter, lines, QPoint(kMarginPx, top), false, pixels).bottom() + kGapPx;
    }
    if (!engineText_.isEmpty())
        DrawBand(painter, {engineText_}, QPoint(kMarginPx, top), false, pixels);
    if (volumeTimer_.isActive())
        DrawBand(painter, {volume_}, QPoint(width() - kMarginPx, kMarginPx), true, pixels);
    if (paused_) {
        const int large = pixels * 2;
        QFont font = painter.font();
        font.setPixelSize(large);
        const QString text = FromLocal(Gbk("已暂停"));
        const int textWidth = QFontMetrics(font).horizontalAdvance(text);
        // The band is textWidth + large wide, because its padding is large / 2 on each side, so
        // moving it left by large / 2 centres it. Example: width 800, textWidth 180 and large 60
        // give x = 310 - 30 = 280, and the 240-wide band is centred on 400.
        DrawBand(painter, {text},
                 QPoint((width() - textWidth) / 2 - large / 2, height() / 2 - large), false, large);
    }
}

}  // namespace norla
