#pragma once
// The programme guide's grid: channels down the side, time across, one box per programme. It is
// painted, not built of widgets: only the rows and the hours in view are drawn, so a guide of
// thousands of channels over a week opens and scrolls at once.
#include <QAbstractScrollArea>

#include <cstdint>
#include <functional>
#include <memory>

#include "player/guide/GuideGrid.h"

namespace norla {

class GuideGridView : public QAbstractScrollArea {
    Q_OBJECT

  public:
    explicit GuideGridView(QWidget* parent = nullptr);

    // Shows `grid` with `spot` selected and in view, now at `now`.
    void SetGrid(std::shared_ptr<const GuideGrid> grid, GuideSpot spot, int64_t now);
    const GuideGrid* Grid() const { return grid_.get(); }
    GuideSpot Selected() const { return selected_; }
    void Select(GuideSpot spot);
    // Where a programme's box is drawn, in viewport coordinates (empty when none).
    QRect BoxOf(GuideSpot spot) const;

  signals:
    void selectionChanged();
    void activated();    // double-click or Enter
    void remindAsked();  // R
    void menuAsked(QPoint screen);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    int XOf(int64_t at) const;    // content x of a time
    int64_t TimeAt(int x) const;  // the time at a content x
    bool SpotAtPoint(QPoint point, GuideSpot& spot) const;
    void UpdateScrollBars();
    void ScrollTo(GuideSpot spot);

    std::shared_ptr<const GuideGrid> grid_;
    GuideSpot selected_;
    int64_t now_ = 0;
};

}  // namespace norla
