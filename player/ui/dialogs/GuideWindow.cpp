/*
 * Hosts the guide grid above a plain-text details label and turns the view's signals into actions.
 * Selection changes refresh the details, activation plays, and R or the menu's reminder goes to
 * actions_.remind. Show asks the grid for the spot that matches what is playing before handing the
 * grid to the view. Playing asks the grid what the selected programme allows at the current clock
 * time, then calls actions_.play with an address and title, or actions_.hint with a message. Each
 * action is called only when it is set.
 */
#include "player/ui/dialogs/GuideWindow.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>

#include <chrono>

#include "player/core/Text.h"
#include "player/platform/qt/QtText.h"

namespace norla {
namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 600;
constexpr int kDetailsHeight = 110;

// Wall-clock seconds since the epoch. Play and menu choices use it, while colours and the details
// mark use the now_ passed to Show.
int64_t SystemSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Programme text is UTF-8, while channel names and Gbk strings go through FromLocal.
QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Returned as GBK std::string, the form actions_.hint receives.
std::string NotYetHint() {
    return Gbk("节目还没有开始，按 R 可以在开始时提醒您");
}

std::string NoArchiveHint() {
    return Gbk("这个节目不能回看");
}

GuideWindow::GuideWindow(GuideWindowActions actions, QWidget* parent)
    : QWidget(parent, Qt::Window),
      actions_(std::move(actions)),
      view_(new GuideGridView(this)),
      details_(new QLabel(this)) {
    setWindowTitle(FromLocal(Gbk("节目指南")));
    resize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_, 1);
    details_->setWordWrap(true);
    details_->setTextFormat(Qt::PlainText);
    details_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    details_->setMinimumHeight(kDetailsHeight);
    details_->setMargin(8);
    layout->addWidget(details_);
    connect(view_, &GuideGridView::selectionChanged, this, [this] { ShowDetails(); });
    connect(view_, &GuideGridView::activated, this, [this] { PlaySelected(); });
    connect(view_, &GuideGridView::remindAsked, this, [this] {
        // Reminding needs both a grid and a set action.
        if (view_->Grid() != nullptr && actions_.remind)
            actions_.remind(*view_->Grid(), view_->Selected());
    });
    connect(view_, &GuideGridView::menuAsked, this, [this](QPoint screen) { ShowMenu(screen); });
}

void GuideWindow::Show(std::shared_ptr<const GuideGrid> grid, std::string_view playing,
                       int64_t now) {
    now_ = now;
    const GuideSpot spot = grid->Initial(playing);
    // Shown first so the viewport has its laid-out size when SetGrid scrolls by it.
    show();
    view_->SetGrid(std::move(grid), spot, now);
    raise();
    activateWindow();
    view_->setFocus();
}

void GuideWindow::ShowDetails() {
    const GuideGrid* grid = view_->Grid();
    const Programme* p = grid != nullptr ? grid->At(view_->Selected()) : nullptr;
    // Without a programme, the label shows the channel name with a placeholder when the row
    // exists, and is empty otherwise.
    if (p == nullptr) {
        details_->setText(
            grid != nullptr && view_->Selected().row < grid->Rows()
                ? FromLocal(grid->Channel(view_->Selected().row).name + "  " + Gbk("暂无节目信息"))
                : QString());
        return;
    }
    const ProgrammeDetails details = DetailsOf(*p);
    const QDateTime start = QDateTime::fromSecsSinceEpoch(p->start);
    const QDateTime stop = QDateTime::fromSecsSinceEpoch(p->stop);
    // Layout: the title, subtitle and episode; then the start date and time with the end time, the
    // category and the archive mark; then the description.
    QString text = Utf8(p->title);
    if (!details.subTitle.empty())
        text += QStringLiteral(" · ") + Utf8(details.subTitle);
    if (!details.episode.empty())
        text += QStringLiteral("  ") + Utf8(details.episode);
    text += QStringLiteral("\n") + start.toString(QStringLiteral("yyyy-MM-dd HH:mm")) +
            QStringLiteral("–") + stop.toString(QStringLiteral("HH:mm"));
    if (!details.category.empty())
        text += QStringLiteral("  ") + Utf8(details.category);
    // Uses the now_ given to Show, as the grid's colours do, not the live clock.
    if (grid->CanPlayBack(view_->Selected(), now_))
        text += QStringLiteral("  ") + FromLocal(Gbk("可回看"));
    if (!details.description.empty())
        text += QStringLiteral("\n") + Utf8(details.description);
    details_->setText(text);
}

void GuideWindow::PlaySelected(bool fromStart) {
    const GuideGrid* grid = view_->Grid();
    if (grid == nullptr)
        return;
    const GuideSpot spot = view_->Selected();
    // Live time and the system zone decide between live, archive, not yet and none.
    const SystemTimeZone zone;
    const int64_t now = SystemSeconds();
    const GuidePlay play =
        fromStart ? grid->FromStart(spot, now, zone) : grid->Play(spot, now, zone);
    const ChannelEntry& channel = grid->Channel(spot.row);
    switch (play.use) {
        case GuideUse::Live:
            if (actions_.play)
                actions_.play(play.address, channel.name);
            break;
        case GuideUse::Archive:
            // Its own title: the status line's programme is that of the live channel.
            if (actions_.play)
                actions_.play(play.address, channel.name + Gbk(" · ") + Gbk(grid->At(spot)->title));
            break;
        case GuideUse::NotYet:
            if (actions_.hint)
                actions_.hint(NotYetHint());
            break;
        case GuideUse::NoArchive:
            if (actions_.hint)
                actions_.hint(NoArchiveHint());
            break;
    }
}

void GuideWindow::ShowMenu(QPoint screen) {
    const GuideGrid* grid = view_->Grid();
    const Programme* p = grid != nullptr ? grid->At(view_->Selected()) : nullptr;
    if (p == nullptr)
        return;
    const int64_t now = SystemSeconds();
    QMenu menu(this);
    // A programme yet to start offers only a reminder. One that has started can be played, and
    // from its start only while it still runs on a channel with catchup.
    if (p->start > now) {
        menu.addAction(FromLocal(Gbk("提醒我")), this, [this] {
            if (actions_.remind)
                actions_.remind(*view_->Grid(), view_->Selected());
        });
    } else {
        menu.addAction(FromLocal(Gbk("播放")), this, [this] { PlaySelected(); });
        if (p->stop > now && grid->Channel(view_->Selected().row).catchup != nullptr)
            menu.addAction(FromLocal(Gbk("从头播放")), this, [this] { PlaySelected(true); });
    }
    // Runs modally, and the actions read the selection when chosen.
    menu.exec(screen);
}

void GuideWindow::keyPressEvent(QKeyEvent* event) {
    // Escape closes the window; other keys go to QWidget.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace norla
