/*
 * A top-level window for browsing an Xtream account's films and series, with covers, details,
 * seasons and episodes, and for playing the chosen item through the play callback. Lists come from
 * the shelf read from disk; network work runs as Jobs kept in jobs_ and executed one at a time by
 * RunJobs on a worker under RunStoppableWorkerWait. A job's done part runs back on this thread
 * only when the wait succeeded and no stop came. Urgent jobs for lists and details go ahead of
 * cover jobs, which are dropped whenever the shown list changes. shown_ counts list redraws, so
 * late replies for an older list leave the widgets alone.
 */
#include "player/ui/dialogs/FilmsWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPalette>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <ctime>

#include "player/channels/CustomList.h"
#include "player/core/SettingsStore.h"
#include "player/core/Text.h"
#include "player/net/HttpClient.h"
#include "player/platform/qt/QtText.h"
#include "player/platform/qt/WorkerWait.h"
#include "player/ui/window/UiLook.h"
#include "player/xtream/XtreamClient.h"
#include "player/xtream/XtreamLive.h"

namespace norla {
namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 640;
// Covers are drawn at 120x170 inside a 150x225 grid cell, leaving room below for the title and the
// year line.
constexpr QSize kCoverSize(120, 170);
constexpr QSize kCoverCell(150, 225);
// sizeHint subtracts this from the cell, so each item asks for 144x219 inside its 150x225 grid
// place.
constexpr int kCellSpacing = 6;
constexpr int kCategoriesWidth = 180;
constexpr int kDetailsWidth = 280;
// Category and item ids are stored under this role and compared as text to keep selections across
// refills.
constexpr int kIdRole = Qt::UserRole;
// A cover is a picture of a few hundred kilobytes; anything far larger is no cover.
constexpr size_t kLargestCover = size_t{4} << 20;
constexpr std::chrono::seconds kCoverDeadline{15};
// Covers asked for one list; a category of thousands of films shows the first ones drawn.
constexpr size_t kMostCoversPerList = 300;
// Covers kept in memory; past this the cache starts again (a cover shown is fetched anew).
constexpr qsizetype kMostCoversKept = 2000;
// A login and six lists, each within its own deadline.
constexpr std::chrono::milliseconds kListsIdle = kXtreamListDeadline * 6 + std::chrono::seconds(20);
constexpr std::chrono::milliseconds kInfoIdle{20000};
// The cover deadline plus 5 s, i.e. 20 s, so the request's own deadline passes before the wait
// gives up.
constexpr std::chrono::milliseconds kCoverIdle = kCoverDeadline + std::chrono::seconds(5);

// Converts the locally encoded strings of the shelf and accounts for display.
QString Text(const std::string& gbk) {
    return FromLocal(gbk);
}

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

// Hours are not wrapped: 3725 s gives 1:02:05 and 90000 s gives 25:00:00.
QString Clock(int64_t seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// "2024 · ★7.5", what of it is known.
QString YearAndRating(const std::string& year, const std::string& rating) {
    QStringList parts;
    if (!year.empty())
        parts << Text(year);
    // A rating of "0" counts as unknown; e.g. year "2024" with rating "0" gives only the year, and
    // both empty gives an empty string.
    if (!rating.empty() && rating != "0")
        parts << Utf8("★") + Text(rating);
    return parts.join(Utf8(" · "));
}

// A cover-sized picture in the popup colour with a centred label, shown until a fetched cover
// replaces it.
QPixmap Placeholder() {
    QPixmap picture(kCoverSize);
    picture.fill(kPopupColour);
    QPainter painter(&picture);
    painter.setPen(kLabelTextColour);
    painter.drawText(picture.rect(), Qt::AlignCenter, Utf8("影视"));
    return picture;
}

// A cover with the title under it and the year and rating below that, each line cut to the
// cell's width (the list's own icon layout wraps titles to a fraction of it).
class CoverDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        constexpr int kMargin = 4;
        painter->save();
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.palette.highlight());
        // The icon is asked for at kCoverSize and centred horizontally, so a narrower pixmap, e.g.
        // 100 wide, is inset by half of the spare width.
        const QPixmap cover = index.data(Qt::DecorationRole).value<QIcon>().pixmap(kCoverSize);
        const QRect area = option.rect.adjusted(kMargin, kMargin, -kMargin, -kMargin);
        painter->drawPixmap(area.left() + (area.width() - cover.width()) / 2, area.top(), cover);
        // The display text holds the name and, after a newline, the year and rating line built in
        // ShowItems; each line is elided to the area's width.
        const QStringList lines = index.data(Qt::DisplayRole).toString().split(QLatin1Char('\n'));
        const int lineHeight = option.fontMetrics.height();
        // Text starts one margin below the full cover height, even when the cover is shorter, so
        // titles line up across a row.
        int y = area.top() + kCoverSize.height() + kMargin;
        painter->setPen(option.palette.color(QPalette::Text));
        for (const QString& line : lines) {
            const QString shown = option.fontMetrics.elidedText(line, Qt::ElideRight, area.width());
            painter->drawText(QRect(area.left(), y, area.width(), lineHeight), Qt::AlignHCenter,
                              shown);
            y += lineHeight;
        }
        // Pairs with the save above, undoing the pen change for the next item.
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return kCoverCell - QSize(kCellSpacing, kCellSpacing);
    }
};

// Server and user joined by a newline identify an account in fetched_ and detailsFetched_; details
// keys add a newline, "f" or "s", and the item id.
std::string AccountKey(const XtreamAccount& account) {
    return account.server + "\n" + account.user;
}

}  // namespace

FilmsWindow::FilmsWindow(QWidget* owner, std::filesystem::path runDirectory,
                         const SettingsStore& store, Play play)
    : QWidget(owner, Qt::Window),
      runDirectory_(std::move(runDirectory)),
      store_(store),
      play_(std::move(play)),
      accounts_(new QComboBox(this)),
      kinds_(new QTabBar(this)),
      status_(new QLabel(this)),
      categories_(new QListWidget(this)),
      items_(new QListWidget(this)),
      details_(new QLabel(this)),
      seasons_(new QComboBox(this)),
      episodes_(new QListWidget(this)),
      playButton_(new QPushButton(Utf8("播放"), this)) {
    setWindowTitle(Utf8("影视"));
    resize(kWidth, kHeight);
    // The dark palette is set on the window and inherited by all child widgets.
    QPalette look = palette();
    look.setColor(QPalette::Window, kWindowColour);
    look.setColor(QPalette::WindowText, kPopupTextColour);
    look.setColor(QPalette::Base, kWindowColour.darker(120));
    look.setColor(QPalette::Text, kPopupTextColour);
    look.setColor(QPalette::Button, kPopupColour);
    look.setColor(QPalette::ButtonText, kPopupTextColour);
    look.setColor(QPalette::Highlight, kPlayedColour);
    setPalette(look);
    setAutoFillBackground(true);

    auto* refresh = new QPushButton(Utf8("刷新"), this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(Utf8("账户："), this));
    top->addWidget(accounts_);
    top->addWidget(refresh);
    top->addWidget(status_, 1);
    kinds_->addTab(Utf8("电影"));
    kinds_->addTab(Utf8("剧集"));

    // Icon mode on a fixed grid with static items; Adjust lays the covers out again when the list
    // is resized.
    items_->setViewMode(QListView::IconMode);
    items_->setIconSize(kCoverSize);
    items_->setGridSize(kCoverCell);
    items_->setResizeMode(QListView::Adjust);
    items_->setMovement(QListView::Static);
    items_->setItemDelegate(new CoverDelegate(items_));
    details_->setWordWrap(true);
    // Plain text, so plots from the server are never read as markup.
    details_->setTextFormat(Qt::PlainText);
    details_->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    auto* side = new QWidget(this);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(details_);
    sideLayout->addWidget(seasons_);
    sideLayout->addWidget(episodes_, 1);
    sideLayout->addWidget(playButton_);
    // Half of each starting width is the narrowest the side panes can be dragged to.
    categories_->setMinimumWidth(kCategoriesWidth / 2);
    side->setMinimumWidth(kDetailsWidth / 2);
    auto* split = new QSplitter(this);
    split->addWidget(categories_);
    split->addWidget(items_);
    split->addWidget(side);
    // Only the middle cover list takes extra width when the window grows.
    split->setStretchFactor(1, 1);
    // Starting widths 180, 540 and 280 add up to the 1000 window width.
    split->setSizes({kCategoriesWidth, kWidth - kCategoriesWidth - kDetailsWidth, kDetailsWidth});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(kinds_);
    layout->addWidget(split, 1);

    connect(accounts_, &QComboBox::currentIndexChanged, this, [this] { ShowAccount(); });
    connect(refresh, &QPushButton::clicked, this, [this] {
        if (const XtreamLine* line = Line())
            fetched_.erase(AccountKey(line->account));
        FetchLists();
    });
    connect(kinds_, &QTabBar::currentChanged, this, [this] { ShowCategories(); });
    connect(categories_, &QListWidget::currentRowChanged, this, [this] { ShowItems(); });
    connect(items_, &QListWidget::currentRowChanged, this, [this] { ShowSelected(); });
    // Activating a series does nothing here; series play through the episode list or the button.
    connect(items_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        if (kinds_->currentIndex() == Films)
            PlayFilm(items_->row(item));
    });
    connect(seasons_, &QComboBox::currentIndexChanged, this, [this] { ShowEpisodes(); });
    connect(episodes_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { PlayEpisode(episodes_->row(item)); });
    // With no episode selected the button plays the first episode of the season (row 0).
    connect(playButton_, &QPushButton::clicked, this, [this] {
        if (kinds_->currentIndex() == Films)
            PlayFilm(items_->currentRow());
        else
            PlayEpisode(std::max(episodes_->currentRow(), 0));
    });
}

// Requests a stop and empties the queue, so no queued done part reaches the widgets later.
FilmsWindow::~FilmsWindow() {
    Stop();
}

void FilmsWindow::Open() {
    // A stop_source cannot be reset once stopped, so a fresh one is made for an opening after a
    // close.
    if (stop_.stop_requested())
        stop_ = std::stop_source();
    // Accounts are read again from the list file on each opening.
    lines_ = XtreamLinesOf(ParseCustomList(ReadListFile(CustomListPath(runDirectory_))), store_);
    const QString current = accounts_->currentText();
    {
        // The combo is refilled without signals and keeps the earlier account by name; an unknown
        // name gives -1 from findText, which max turns into 0.
        const QSignalBlocker quiet(accounts_);
        accounts_->clear();
        for (const XtreamLine& line : lines_)
            accounts_->addItem(Text(line.name));
        accounts_->setCurrentIndex(std::max(accounts_->findText(current), 0));
    }
    show();
    raise();
    activateWindow();
    // Called explicitly, because the blocked combo sent no index change.
    ShowAccount();
}

void FilmsWindow::Stop() {
    // A job already inside RunJobs sees this through its copy of the source.
    stop_.request_stop();
    jobs_.clear();
}

void FilmsWindow::closeEvent(QCloseEvent* event) {
    // Nothing keeps fetching for a window nobody sees; Open starts afresh.
    Stop();
    // Forgetting what was fetched makes the next Open fetch lists and details again.
    coversAsked_.clear();
    fetched_.clear();
    detailsFetched_.clear();
    QWidget::closeEvent(event);
}

const XtreamLine* FilmsWindow::Line() const {
    // An index of -1 or one past lines_ gives null, and every caller here checks for it.
    const int index = accounts_->currentIndex();
    return index >= 0 && index < static_cast<int>(lines_.size())
               ? &lines_[static_cast<size_t>(index)]
               : nullptr;
}

void FilmsWindow::ShowAccount() {
    const XtreamLine* line = Line();
    // With no account the shelf is emptied; otherwise the kept shelf is read from disk.
    shelf_ = line != nullptr ? ReadFilmShelf(runDirectory_, line->account) : FilmShelf();
    // When a kept shelf exists the status text is left as it was.
    if (line == nullptr)
        status_->setText(Utf8("没有 Xtream 账户"));
    else if (!shelf_.kept)
        status_->setText(Utf8("正在获取列表……"));
    ShowCategories();
    // Lists are fetched once per account per opening; switching back later shows only the kept
    // shelf.
    if (line != nullptr && !fetched_.contains(AccountKey(line->account)))
        FetchLists();
}

void FilmsWindow::ShowKind(Kind kind) {
    // The tab's currentChanged signal runs ShowCategories; setting the index already shown sends
    // no signal.
    kinds_->setCurrentIndex(kind);
}

void FilmsWindow::ShowCategories() {
    const std::vector<XtreamCategory>& categories =
        kinds_->currentIndex() == Films ? shelf_.filmCategories : shelf_.seriesCategories;
    QListWidgetItem* was = categories_->currentItem();
    // The selected category's id is remembered, so a refill after new lists keeps it selected;
    // otherwise row 0 is chosen.
    const QString wasId = was != nullptr ? was->data(kIdRole).toString() : QString();
    {
        const QSignalBlocker quiet(categories_);
        categories_->clear();
        for (const XtreamCategory& category : categories) {
            auto* item = new QListWidgetItem(Text(category.name), categories_);
            item->setData(kIdRole, Text(category.id));
            if (item->data(kIdRole).toString() == wasId)
                categories_->setCurrentItem(item);
        }
        if (categories_->currentRow() < 0 && categories_->count() > 0)
            categories_->setCurrentRow(0);
    }
    // Called directly, because the blocker hid currentRowChanged.
    ShowItems();
}

void FilmsWindow::ShowItems() {
    // Each redraw bumps shown_, so jobs started for the earlier list find a different number and
    // leave the widgets alone.
    ++shown_;
    // Covers of a list no longer shown are not fetched.
    std::erase_if(jobs_, [](const Job& job) { return job.cover; });
    // The per-list count and duplicate check restart with the new list; a cover already being
    // fetched still lands in covers_.
    coversAsked_.clear();
    const QListWidgetItem* category = categories_->currentItem();
    const std::string categoryId =
        category != nullptr ? ToLocal(category->data(kIdRole).toString()) : std::string();
    const QListWidgetItem* was = items_->currentItem();
    const QString wasId = was != nullptr ? was->data(kIdRole).toString() : QString();
    const QPixmap placeholder = Placeholder();
    const auto add = [&](const std::string& id, const std::string& name, const std::string& year,
                         const std::string& rating, const std::string& cover) {
        const QString line2 = YearAndRating(year, rating);
        auto* item = new QListWidgetItem(
            Text(name) + (line2.isEmpty() ? QString() : QLatin1Char('\n') + line2), items_);
        item->setData(kIdRole, Text(id));
        // The cover address is the key in covers_, so a cover fetched for another list or tab is
        // reused at once.
        const std::string address =
            Line() != nullptr ? CoverAddress(Line()->account, cover) : std::string();
        const auto known = covers_.constFind(Text(address));
        item->setIcon(known != covers_.cend() ? *known : placeholder);
        if (item->data(kIdRole).toString() == wasId)
            items_->setCurrentItem(item);
    };
    {
        const QSignalBlocker quiet(items_);
        items_->clear();
        // Without a category the list stays empty; the tab decides between films and series.
        if (category != nullptr && kinds_->currentIndex() == Films) {
            for (const XtreamFilm* film : FilmsIn(shelf_, categoryId))
                add(film->id, film->name, film->year, film->rating, film->cover);
        } else if (category != nullptr) {
            for (const XtreamSeries* series : SeriesIn(shelf_, categoryId))
                add(series->id, series->name, series->year, series->rating, series->cover);
        }
        if (items_->currentRow() < 0 && items_->count() > 0)
            items_->setCurrentRow(0);
    }
    // Details follow the new selection first, then covers for the shown list are queued.
    ShowSelected();
    FetchCovers();
}

void FilmsWindow::ShowSelected() {
    const QListWidgetItem* item = items_->currentItem();
    const std::string id = item != nullptr ? ToLocal(item->data(kIdRole).toString()) : "";
    const bool films = kinds_->currentIndex() == Films;
    // Season and episode controls appear only for series; Play is enabled whenever an item is
    // selected.
    seasons_->setVisible(!films);
    episodes_->setVisible(!films);
    playButton_->setEnabled(item != nullptr);
    if (films) {
        const auto film = std::find_if(shelf_.films.begin(), shelf_.films.end(),
                                       [&](const XtreamFilm& f) { return f.id == id; });
        if (film != shelf_.films.end()) {
            ShowFilmDetails(*film);
            return;
        }
    } else {
        const auto series = std::find_if(shelf_.series.begin(), shelf_.series.end(),
                                         [&](const XtreamSeries& s) { return s.id == id; });
        if (series != shelf_.series.end()) {
            ShowSeries(*series);
            return;
        }
    }
    // No matching item: details, series info and episodes are all emptied.
    details_->clear();
    series_ = XtreamSeriesInfo();
    ShowEpisodes();
}

void FilmsWindow::ShowFilmDetails(const XtreamFilm& film) {
    const XtreamLine* line = Line();
    if (line == nullptr)
        return;
    // The kept info fills what the listing lacks: the info's year wins over the film's, while the
    // film's rating wins over the info's.
    const auto show = [this, film](const XtreamFilmInfo& info) {
        QStringList lines{Text(film.name),
                          YearAndRating(info.year.empty() ? film.year : info.year,
                                        film.rating.empty() ? info.rating : film.rating)};
        if (info.durationSeconds > 0)
            lines << Utf8("时长 ") + Clock(info.durationSeconds);
        if (!info.plot.empty())
            lines << QString() << Text(info.plot);
        details_->setText(lines.join(QLatin1Char('\n')));
    };
    // Kept info shows at once; a network fetch is queued only the first time this account and film
    // are seen in an opening.
    show(ReadKeptFilmInfo(runDirectory_, line->account, film.id));
    if (!detailsFetched_.insert(AccountKey(line->account) + "\nf" + film.id).second)
        return;
    // The done part redraws only if the list was not redrawn since and the same film is still
    // selected, then reads the kept info again.
    const uint64_t shown = shown_;
    Queue({[run = runDirectory_, account = line->account, id = film.id](std::stop_token stop) {
               FetchFilmInfo(run, account, id, stop);
           },
           [this, shown, show, id = film.id] {
               const QListWidgetItem* item = items_->currentItem();
               if (shown == shown_ && item != nullptr &&
                   ToLocal(item->data(kIdRole).toString()) == id && Line() != nullptr)
                   show(ReadKeptFilmInfo(runDirectory_, Line()->account, id));
           },
           kInfoIdle},
          true);
}

void FilmsWindow::ShowSeries(const XtreamSeries& series) {
    // An info without a name takes the listing's name, which later titles the episodes.
    const auto show = [this, series](XtreamSeriesInfo info) {
        if (info.name.empty())
            info.name = series.name;
        series_ = std::move(info);
        QStringList lines{Text(series.name), YearAndRating(series.year, series.rating)};
        // The info's plot wins; the listing's plot is used only when the info has none.
        const std::string& plot = series_.plot.empty() ? series.plot : series_.plot;
        if (!plot.empty())
            lines << QString() << Text(plot);
        details_->setText(lines.join(QLatin1Char('\n')));
        // The season chosen before is kept when the new info still has it; e.g. index 3 with two
        // seasons becomes 1.
        const int season = seasons_->currentIndex();
        {
            const QSignalBlocker quiet(seasons_);
            seasons_->clear();
            for (const XtreamSeason& each : series_.seasons) {
                seasons_->addItem(each.name.empty() ? Utf8("第%1季").arg(each.number)
                                                    : Text(each.name));
            }
            seasons_->setCurrentIndex(std::clamp(season, 0, seasons_->count() - 1));
        }
        ShowEpisodes();
    };
    const XtreamLine* line = Line();
    if (line == nullptr)
        return;
    {
        const QSignalBlocker quiet(seasons_);
        seasons_->clear();  // another series starts at its first season
    }
    // Same pattern as films: kept info now, one fetch per account and series per opening, redraw
    // only for the same list and selection.
    show(ReadKeptSeriesInfo(runDirectory_, line->account, series.id));
    if (!detailsFetched_.insert(AccountKey(line->account) + "\ns" + series.id).second)
        return;
    const uint64_t shown = shown_;
    Queue({[run = runDirectory_, account = line->account, id = series.id](std::stop_token stop) {
               FetchSeriesInfo(run, account, id, stop);
           },
           [this, shown, show, id = series.id] {
               const QListWidgetItem* item = items_->currentItem();
               if (shown == shown_ && item != nullptr &&
                   ToLocal(item->data(kIdRole).toString()) == id && Line() != nullptr)
                   show(ReadKeptSeriesInfo(runDirectory_, Line()->account, id));
           },
           kInfoIdle},
          true);
}

void FilmsWindow::ShowEpisodes() {
    episodes_->clear();
    const int season = seasons_->currentIndex();
    // With no season chosen or one past the info's seasons, the list stays empty.
    if (season < 0 || season >= static_cast<int>(series_.seasons.size()))
        return;
    for (const XtreamEpisode& episode : series_.seasons[static_cast<size_t>(season)].episodes) {
        // E.g. episode 4 titled "Pilot" lasting 2700 s gets " Pilot" and "  (0:45:00)" after its
        // number.
        QString text = Utf8("第%1集").arg(episode.number);
        if (!episode.title.empty())
            text += QLatin1Char(' ') + Text(episode.title);
        if (episode.durationSeconds > 0)
            text += QStringLiteral("  (") + Clock(episode.durationSeconds) + QLatin1Char(')');
        episodes_->addItem(text);
    }
}

void FilmsWindow::PlayFilm(int row) {
    const XtreamLine* line = Line();
    const QListWidgetItem* item = items_->item(row);
    // Nothing plays without an account, an item, the film tab or a play callback.
    if (line == nullptr || item == nullptr || kinds_->currentIndex() != Films || !play_)
        return;
    const std::string id = ToLocal(item->data(kIdRole).toString());
    for (const XtreamFilm& film : shelf_.films) {
        if (film.id != id)
            continue;
        // An empty address means the film cannot be played, and the search ends either way.
        const std::string address = FilmItemAddress(line->name, film);
        if (!address.empty())
            play_(address, film.name);
        return;
    }
}

void FilmsWindow::PlayEpisode(int row) {
    const XtreamLine* line = Line();
    const int season = seasons_->currentIndex();
    // The season and row must both be inside the loaded series info; otherwise nothing plays.
    if (line == nullptr || season < 0 || season >= static_cast<int>(series_.seasons.size()) ||
        !play_)
        return;
    const std::vector<XtreamEpisode>& episodes =
        series_.seasons[static_cast<size_t>(season)].episodes;
    if (row < 0 || row >= static_cast<int>(episodes.size()))
        return;
    const XtreamEpisode& episode = episodes[static_cast<size_t>(row)];
    const std::string address = EpisodeItemAddress(line->name, episode);
    // The title handed to the player is built from the series name and the episode.
    if (!address.empty())
        play_(address, EpisodeTitle(series_.name, episode));
}

void FilmsWindow::FetchLists() {
    const XtreamLine* line = Line();
    // Accounts without a password are never fetched.
    if (line == nullptr || line->account.password.empty())
        return;
    // Marked before the job runs, so switching back to this account meanwhile does not queue a
    // second fetch.
    fetched_.insert(AccountKey(line->account));
    if (!shelf_.kept)
        status_->setText(Utf8("正在获取列表……"));
    // Shared, so the worker's result stays valid for the done part whenever that runs.
    auto outcome = std::make_shared<XtreamRefresh>();
    const XtreamAccount account = line->account;
    Queue({[run = runDirectory_, account, outcome](std::stop_token stop) {
               *outcome = RefreshXtreamAccount(run, account, std::time(nullptr), stop);
           },
           [this, account, outcome] {
               const XtreamLine* now = Line();
               // A reply for an account no longer selected leaves the widgets alone.
               if (now == nullptr || AccountKey(now->account) != AccountKey(account))
                   return;
               // On success a fixed message; otherwise the login's failure text.
               status_->setText(outcome->login.ok ? Utf8("列表已更新")
                                                  : Text(outcome->login.failure));
               // The shelf is read again from disk and the whole chain redrawn from the categories
               // down.
               shelf_ = ReadFilmShelf(runDirectory_, account);
               ShowCategories();
           },
           kListsIdle},
          true);
}

void FilmsWindow::FetchCovers() {
    const XtreamLine* line = Line();
    if (line == nullptr)
        return;
    const uint64_t shown = shown_;
    // A cover is skipped when its address is empty, already cached, already asked for this list,
    // or the list reached 300; e.g. a category of 500 films asks for at most 300 distinct covers.
    const auto ask = [&](const std::string& cover) {
        const std::string address = CoverAddress(line->account, cover);
        if (address.empty() || covers_.contains(Text(address)) ||
            coversAsked_.size() >= kMostCoversPerList || !coversAsked_.insert(address).second)
            return;
        auto bytes = std::make_shared<std::string>();
        Queue({[address, bytes](std::stop_token stop) {
                   HttpRequest request;
                   request.url = address;
                   // raw 1 asks for the picture bytes as sent, for QPixmap to decode.
                   request.raw = 1;  // picture bytes as sent
                   request.use = HttpUse::kFile;
                   // Both size limits are kLargestCover (4 << 20 bytes), with kCoverDeadline as
                   // the time limit.
                   request.limits = HttpLimits{kLargestCover, kLargestCover, kCoverDeadline, 0, {}};
                   request.stop = stop;
                   HttpReply reply = Fetch(request);
                   if (reply.Succeeded())
                       *bytes = std::move(reply.body);
               },
               [this, address, bytes, shown] {
                   QPixmap picture;
                   // Empty or undecodable bytes leave the item with its placeholder.
                   if (bytes->empty() ||
                       !picture.loadFromData(reinterpret_cast<const uchar*>(bytes->data()),
                                             static_cast<uint>(bytes->size())))
                       return;
                   // Scaled to fit 120x170 keeping proportions, e.g. 300x450 becomes 113x170.
                   picture =
                       picture.scaled(kCoverSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                   // At 2000 covers the whole cache is emptied, not trimmed; icons already set on
                   // items stay.
                   if (covers_.size() >= kMostCoversKept)
                       covers_.clear();
                   covers_.insert(Text(address), picture);
                   // Placed only if the same list is still shown; otherwise it waits in the cache
                   // for the next redraw.
                   if (shown == shown_)
                       ShowCover(address, picture);
               },
               kCoverIdle, true},
              false);
    };
    const QListWidgetItem* category = categories_->currentItem();
    const std::string categoryId =
        category != nullptr ? ToLocal(category->data(kIdRole).toString()) : std::string();
    if (kinds_->currentIndex() == Films) {
        for (const XtreamFilm* film : FilmsIn(shelf_, categoryId))
            ask(film->cover);
    } else {
        for (const XtreamSeries* series : SeriesIn(shelf_, categoryId))
            ask(series->cover);
    }
}

void FilmsWindow::ShowCover(const std::string& address, const QPixmap& picture) {
    const XtreamLine* line = Line();
    if (line == nullptr)
        return;
    // Every row is checked, since several items can share one cover address.
    for (int row = 0; row < items_->count(); ++row) {
        QListWidgetItem* item = items_->item(row);
        const std::string id = ToLocal(item->data(kIdRole).toString());
        std::string cover;
        if (kinds_->currentIndex() == Films) {
            for (const XtreamFilm& film : shelf_.films) {
                if (film.id == id)
                    cover = film.cover;
            }
        } else {
            for (const XtreamSeries& series : shelf_.series) {
                if (series.id == id)
                    cover = series.cover;
            }
        }
        if (CoverAddress(line->account, cover) == address)
            item->setIcon(picture);
    }
}

void FilmsWindow::Queue(Job job, bool urgent) {
    if (stop_.stop_requested())
        return;
    if (urgent) {
        // After the other urgent ones, before the covers.
        const auto firstCover =
            std::find_if(jobs_.begin(), jobs_.end(), [](const Job& j) { return j.cover; });
        // Inserted before the first cover job; e.g. a queue of list, details, cover, cover gets a
        // new details job at position 2.
        jobs_.insert(firstCover, std::move(job));
    } else {
        jobs_.push_back(std::move(job));
    }
    // From the event loop, not inside the handler that asked.
    QTimer::singleShot(0, this, [this] { RunJobs(); });
}

void FilmsWindow::RunJobs() {
    // A nested call, such as from a timer firing while a wait is in progress, returns at once and
    // leaves the outer loop to drain the queue.
    if (running_)
        return;
    running_ = true;
    while (!jobs_.empty() && !stop_.stop_requested()) {
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // Copied per job, so a stop for this job stays visible even after Open replaces stop_ with
        // a new source.
        const std::stop_source stop = stop_;
        // done runs only when the wait returns true and no stop came; otherwise the job ends with
        // nothing done on this side.
        if (RunStoppableWorkerWait(job.work, job.idle, stop) && !stop.stop_requested())
            job.done();
    }
    running_ = false;
}

}  // namespace norla
