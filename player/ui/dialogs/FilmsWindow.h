#pragma once
// The "影视" window: the films and series of the Xtream Codes accounts in tv.txt. Categories,
// then films (cover, title, year, rating) or series, then a film's details or a series' seasons
// and episodes. Everything shows at once from the copies kept in the run directory; workers
// fetch the lists, the details and the covers anew under the worker wait, one at a time, and
// the window shows what they bring when it arrives.
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTabBar>
#include <QWidget>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "player/films/FilmShelf.h"
#include "player/xtream/XtreamLines.h"

namespace norla {

class SettingsStore;

class FilmsWindow : public QWidget {
    Q_OBJECT
  public:
    // Plays an item address with its title (GBK) through the player's play entry point.
    using Play = std::function<void(const std::string& address, const std::string& title)>;

    FilmsWindow(QWidget* owner, std::filesystem::path runDirectory, const SettingsStore& store,
                Play play);
    ~FilmsWindow() override;

    // Shows the window with the accounts tv.txt names now, and fetches their lists once.
    void Open();
    // The player closes: what is under way is abandoned and nothing new starts.
    void Stop();

    enum Kind { Films, Series };
    void ShowKind(Kind kind);
    // Rows of the lists below; plays a film, or an episode of the series shown.
    void PlayFilm(int row);
    void PlayEpisode(int row);
    // True while a worker runs or waits to.
    bool Busy() const { return running_ || !jobs_.empty(); }

    QComboBox* Accounts() const { return accounts_; }
    QListWidget* Categories() const { return categories_; }
    QListWidget* Items() const { return items_; }
    QComboBox* Seasons() const { return seasons_; }
    QListWidget* Episodes() const { return episodes_; }
    QLabel* Details() const { return details_; }
    QLabel* Status() const { return status_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    struct Job {
        std::function<void(std::stop_token)> work;  // on the worker, with its own copies
        std::function<void()> done;                 // on this thread, when the worker finished
        std::chrono::milliseconds idle;
        bool cover = false;  // covers wait behind everything else and go with their list
    };
    const XtreamLine* Line() const;
    void ShowAccount();
    void ShowCategories();
    void ShowItems();
    void ShowSelected();
    void ShowFilmDetails(const XtreamFilm& film);
    void ShowSeries(const XtreamSeries& series);
    void ShowEpisodes();
    void FetchLists();
    void FetchCovers();
    void ShowCover(const std::string& address, const QPixmap& picture);
    // `urgent` jobs go before the covers waiting.
    void Queue(Job job, bool urgent);
    void RunJobs();

    std::filesystem::path runDirectory_;
    const SettingsStore& store_;
    Play play_;
    std::vector<XtreamLine> lines_;
    FilmShelf shelf_;
    XtreamSeriesInfo series_;        // of the series selected
    std::set<std::string> fetched_;  // accounts whose lists this window fetched
    QHash<QString, QPixmap> covers_;
    std::set<std::string> coversAsked_;
    std::set<std::string> detailsFetched_;  // by account and item, while the window is open

    QComboBox* accounts_;
    QTabBar* kinds_;
    QLabel* status_;
    QListWidget* categories_;
    QListWidget* items_;
    QLabel* details_;
    QComboBox* seasons_;
    QListWidget* episodes_;
    QPushButton* playButton_;

    std::deque<Job> jobs_;
    bool running_ = false;
    std::stop_source stop_;
    // Bumped whenever what a job was for is no longer shown (another account or list).
    uint64_t shown_ = 0;
};

}  // namespace norla
