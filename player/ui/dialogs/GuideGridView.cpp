/*
 * Paints a programme guide onto a scrolled canvas: one fixed-height row per channel, with time
 * mapped linearly to x, behind a fixed strip of hours at the top and a fixed column of channel
 * names at the left. XOf and TimeAt convert between content x and epoch seconds. Every box, hit
 * test and scroll position comes from those two and the scroll bar values; no child widgets are
 * made. SetGrid replaces the grid and the selection. Mouse and key handlers pick a spot through
 * SpotAtPoint or grid_->Move and hand it to Select, which scrolls it into view and emits
 * selectionChanged.
 */
#include "player/ui/dialogs/GuideGridView.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "player/core/Text.h"
#include "player/platform/qt/QtText.h"

namespace norla {
namespace {

constexpr int kRowHeight = 34;
constexpr int kHeaderHeight = 24;
constexpr int kNameWidth = 150;
// At 240 pixels an hour, half an hour is 120 pixels and a whole day is 5760.
constexpr int kPixelsPerHour = 240;
constexpr int kTextMargin = 5;
constexpr int64_t kSecondsPerHour = 3600;
// Horizontal arrows step 20 pixels, while the vertical step is set to one whole row.
constexpr int kScrollStep = 20;

const QColor kBoxColour(0xEE, 0xEE, 0xEA);
const QColor kArchiveColour(0xDD, 0xEB, 0xF7);  // can be played back
const QColor kOnNowColour(0xFF, 0xF4, 0xD6);
const QColor kSelectedColour(0x2F, 0x6F, 0xB5);
const QColor kLineColour(0xC8, 0xC8, 0xC4);
const QColor kNowColour(0xD0, 0x30, 0x30);

}  // namespace

GuideGridView::GuideGridView(QWidget* parent) : QAbstractScrollArea(parent) {
    // Strong focus lets the arrow keys, Enter and R reach keyPressEvent after a click or a tab.
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    horizontalScrollBar()->setSingleStep(kScrollStep);
    verticalScrollBar()->setSingleStep(kRowHeight);
}

void GuideGridView::SetGrid(std::shared_ptr<const GuideGrid> grid, GuideSpot spot, int64_t now) {
    grid_ = std::move(grid);
    now_ = now;
    selected_ = spot;
    // The ranges must fit the new grid before the values below are set, or setValue would clamp to
    // the old grid's range.
    UpdateScrollBars();
    // Now a quarter from the left, the selected row in view.
    horizontalScrollBar()->setValue(XOf(now) - viewport()->width() / 4);
    ScrollTo(spot);
    viewport()->update();
    emit selectionChanged();
}

// Truncates toward zero: 90 minutes after From gives 5400 * 240 / 3600 = 360. Times before From
// give a negative x.
int GuideGridView::XOf(int64_t at) const {
    if (!grid_)
        return 0;
    return static_cast<int>((at - grid_->From()) * kPixelsPerHour / kSecondsPerHour);
}

// Inverse of XOf: x 360 gives From + 5400 seconds; without a grid it counts from zero.
int64_t GuideGridView::TimeAt(int x) const {
    return (grid_ ? grid_->From() : 0) + int64_t{x} * kSecondsPerHour / kPixelsPerHour;
}

// Each range is the content size less the visible area, which excludes the name column and header:
// 5760 wide content in a 960 wide viewport scrolls from 0 to 5760 - 810 = 4950.
void GuideGridView::UpdateScrollBars() {
    const int width = grid_ ? XOf(grid_->To()) : 0;
    const int height = grid_ ? static_cast<int>(grid_->Rows()) * kRowHeight : 0;
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, width - (view.width() - kNameWidth)));
    horizontalScrollBar()->setPageStep(view.width() - kNameWidth);
    verticalScrollBar()->setRange(0, std::max(0, height - (view.height() - kHeaderHeight)));
    verticalScrollBar()->setPageStep(view.height() - kHeaderHeight);
}

// Programmes reaching past the grid's From or To are cut at those bounds. A box is at least one
// pixel wide, so a programme of zero length can still be seen and hit.
QRect GuideGridView::BoxOf(GuideSpot spot) const {
    const Programme* p = grid_ ? grid_->At(spot) : nullptr;
    const int top =
        kHeaderHeight + static_cast<int>(spot.row) * kRowHeight - verticalScrollBar()->value();
    if (p == nullptr)
        return {};
    const int left =
        kNameWidth + XOf(std::max(p->start, grid_->From())) - horizontalScrollBar()->value();
    const int right =
        kNameWidth + XOf(std::min(p->stop, grid_->To())) - horizontalScrollBar()->value();
    return QRect(left, top, std::max(1, right - left), kRowHeight);
}

// Moves each bar only as far as needed to show the row and the programme's box, in content
// coordinates.
void GuideGridView::ScrollTo(GuideSpot spot) {
    if (!grid_ || spot.row >= grid_->Rows())
        return;
    const int top = static_cast<int>(spot.row) * kRowHeight;
    const int rows = viewport()->height() - kHeaderHeight;
    QScrollBar* vertical = verticalScrollBar();
    if (top < vertical->value())
        vertical->setValue(top);
    else if (top + kRowHeight > vertical->value() + rows)
        vertical->setValue(top + kRowHeight - rows);
    if (const Programme* p = grid_->At(spot)) {
        const int left = XOf(std::max(p->start, grid_->From()));
        const int right = XOf(std::min(p->stop, grid_->To()));
        const int columns = viewport()->width() - kNameWidth;
        QScrollBar* horizontal = horizontalScrollBar();
        // A box wider than the view is aligned by its start, so its title shows. Otherwise a box
        // running off the right is aligned by its end.
        if (left < horizontal->value() || right - left > columns)
            horizontal->setValue(left);
        else if (right > horizontal->value() + columns)
            horizontal->setValue(right - columns);
    }
}

void GuideGridView::Select(GuideSpot spot) {
    // Moving past an edge can yield the same spot, and then no repaint or signal is wanted.
    if (spot == selected_)
        return;
    selected_ = spot;
    ScrollTo(spot);
    viewport()->update();
    emit selectionChanged();
}

void GuideGridView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QRect view = viewport()->rect();
    painter.fillRect(view, palette().base());
    if (!grid_)
        return;
    const int scrollX = horizontalScrollBar()->value();
    const int scrollY = verticalScrollBar()->value();
    const int64_t shownFrom = TimeAt(scrollX);
    const int64_t shownTo = TimeAt(scrollX + view.width());
    // Only the rows in view are painted: scrollY 100 and height 600 give rows 2 up to 700 / 34 + 1
    // = 21, capped at the grid's row count.
    const size_t firstRow = static_cast<size_t>(scrollY / kRowHeight);
    const size_t endRow =
        std::min(grid_->Rows(), static_cast<size_t>((scrollY + view.height()) / kRowHeight + 1));
    const QString emptyRow = FromLocal(Gbk("暂无节目信息"));
    const QFontMetrics metrics = painter.fontMetrics();

    // Keeps boxes cut at the left out of the name column and the header.
    painter.setClipRect(QRect(kNameWidth, kHeaderHeight, view.width(), view.height()));
    for (size_t row = firstRow; row < endRow; ++row) {
        const int top = kHeaderHeight + static_cast<int>(row) * kRowHeight - scrollY;
        const ProgrammeList* list = grid_->List(row);
        // A channel with no programme list gets one grey row with a placeholder.
        if (list == nullptr) {
            const QRect box(kNameWidth + 1, top + 1, view.width(), kRowHeight - 2);
            painter.fillRect(box, kBoxColour);
            painter.setPen(palette().color(QPalette::PlaceholderText));
            painter.drawText(box.adjusted(kTextMargin, 0, 0, 0), Qt::AlignVCenter, emptyRow);
            continue;
        }
        // The first programme that ends after the left edge, up to the right edge.
        auto it = std::upper_bound(list->begin(), list->end(), shownFrom,
                                   [](int64_t t, const Programme& p) { return t < p.stop; });
        // Stops at the first programme that starts at or after the right edge.
        for (; it != list->end() && it->start < shownTo; ++it) {
            const GuideSpot spot{row, static_cast<size_t>(it - list->begin())};
            const QRect box = BoxOf(spot).adjusted(1, 1, -1, -1);
            const bool selected = spot == selected_;
            // Selection wins over on-now, and on-now wins over playable archive.
            QColor fill = kBoxColour;
            if (selected)
                fill = kSelectedColour;
            else if (it->start <= now_ && it->stop > now_)
                fill = kOnNowColour;
            else if (grid_->CanPlayBack(spot, now_))
                fill = kArchiveColour;
            painter.fillRect(box, fill);
            painter.setPen(selected ? palette().color(QPalette::HighlightedText)
                                    : palette().color(QPalette::Text));
            // The title stays readable while its box is cut by the left edge.
            const QRect text = box.intersected(QRect(kNameWidth, top, view.width(), kRowHeight))
                                   .adjusted(kTextMargin, 0, -kTextMargin, 0);
            painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                             metrics.elidedText(QString::fromStdString(it->title), Qt::ElideRight,
                                                text.width()));
        }
    }
    // The line at now.
    const int nowX = kNameWidth + XOf(now_) - scrollX;
    painter.setPen(QPen(kNowColour, 2));
    painter.drawLine(nowX, kHeaderHeight, nowX, view.height());

    // The hours across the top.
    painter.setClipRect(QRect(kNameWidth, 0, view.width(), kHeaderHeight));
    painter.fillRect(QRect(0, 0, view.width(), kHeaderHeight), palette().window());
    painter.setPen(palette().color(QPalette::WindowText));
    // Rounds the left edge down to a whole hour counted from the epoch, then ticks every half
    // hour. Local midnight is labelled with the date instead of the time.
    const int64_t firstHour = (shownFrom / kSecondsPerHour) * kSecondsPerHour;
    for (int64_t hour = firstHour; hour <= shownTo; hour += kSecondsPerHour / 2) {
        const int x = kNameWidth + XOf(hour) - scrollX;
        const QDateTime local = QDateTime::fromSecsSinceEpoch(hour);
        const QString label = local.time().hour() == 0 && local.time().minute() == 0
                                  ? local.toString(QStringLiteral("MM-dd"))
                                  : local.toString(QStringLiteral("HH:mm"));
        painter.drawLine(x, kHeaderHeight - 6, x, kHeaderHeight);
        painter.drawText(x + 3, kHeaderHeight - 7, label);
    }

    // The channels down the side.
    painter.setClipRect(QRect(0, kHeaderHeight, kNameWidth, view.height()));
    painter.fillRect(QRect(0, kHeaderHeight, kNameWidth, view.height()), palette().window());
    for (size_t row = firstRow; row < endRow; ++row) {
        const int top = kHeaderHeight + static_cast<int>(row) * kRowHeight - scrollY;
        const QRect name(kTextMargin, top, kNameWidth - 2 * kTextMargin, kRowHeight);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(
            name, Qt::AlignVCenter | Qt::AlignLeft,
            metrics.elidedText(FromLocal(grid_->Channel(row).name), Qt::ElideRight, name.width()));
        painter.setPen(kLineColour);
        painter.drawLine(0, top + kRowHeight - 1, kNameWidth, top + kRowHeight - 1);
    }
}

void GuideGridView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

// Positions are all computed from the scroll values while painting, so the whole viewport is
// simply repainted.
void GuideGridView::scrollContentsBy(int, int) {
    viewport()->update();
}

// Converts a viewport point to content coordinates. Returns false in the header or name column,
// below the last row, and in a gap between programmes.
bool GuideGridView::SpotAtPoint(QPoint point, GuideSpot& spot) const {
    if (!grid_ || point.x() < kNameWidth || point.y() < kHeaderHeight)
        return false;
    const int y = point.y() - kHeaderHeight + verticalScrollBar()->value();
    const auto row = static_cast<size_t>(y / kRowHeight);
    if (row >= grid_->Rows())
        return false;
    const int64_t at = TimeAt(point.x() - kNameWidth + horizontalScrollBar()->value());
    spot = grid_->SpotAt(row, at);
    const Programme* p = grid_->At(spot);
    // On an empty row the row itself; between programmes nothing.
    return p == nullptr || (p->start <= at && p->stop > at);
}

void GuideGridView::mousePressEvent(QMouseEvent* event) {
    // Taking focus on click makes the keys work right after the mouse is used.
    setFocus();
    GuideSpot spot;
    if (SpotAtPoint(event->position().toPoint(), spot))
        Select(spot);
}

void GuideGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    GuideSpot spot;
    if (event->button() == Qt::LeftButton && SpotAtPoint(event->position().toPoint(), spot)) {
        Select(spot);
        emit activated();
    }
}

void GuideGridView::contextMenuEvent(QContextMenuEvent* event) {
    GuideSpot spot;
    // Selecting first makes the menu's actions apply to the box under the pointer.
    if (SpotAtPoint(event->pos(), spot)) {
        Select(spot);
        emit menuAsked(event->globalPos());
    }
}

void GuideGridView::keyPressEvent(QKeyEvent* event) {
    // Without a grid, or for other keys such as Page Up, the scroll area's own handling applies.
    if (!grid_) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Left:
            Select(grid_->Move(selected_, GuideMove::Left));
            return;
        case Qt::Key_Right:
            Select(grid_->Move(selected_, GuideMove::Right));
            return;
        case Qt::Key_Up:
            Select(grid_->Move(selected_, GuideMove::Up));
            return;
        case Qt::Key_Down:
            Select(grid_->Move(selected_, GuideMove::Down));
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            emit activated();
            return;
        case Qt::Key_R:
            emit remindAsked();
            return;
        default:
            QAbstractScrollArea::keyPressEvent(event);
    }
}

}  // namespace norla
