// The local channel page in the player's browser, against the same browser loading the same HTML
// from a file: a 10 000-channel tv.txt and a 50 000-entry playlist, each from the start of the
// build to the browser's load finished and the page laid out. Then the build alone, the memory of a
// parsed playlist, a page larger than the 2 MB a written document (setHtml) may have, and the scale
// runs: 10 000, 50 000 and 200 000 channels of a generated playlist (build, page shown, first
// search key, memory of the player and its browser processes). Prints one ROW line per measure (see
// bench/README.md) and the figures behind them.
#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "bench/BenchClock.h"
#include "bench/BenchMemory.h"
#include "bench/ChannelList.h"
#include "bench/PageShown.h"
#include "bench/PlaylistText.h"
#include "bench/SilentDialogs.h"
#include "player/channels/ChannelPage.h"
#include "player/channels/Playlist.h"
#include "player/core/PlayerSettings.h"
#include "player/core/Text.h"
#include "player/platform/qt/QtChannelBrowser.h"

namespace {

using bench::SilentDialogs;

void Row(const std::string& measure, double norla, double floor, double target) {
    std::printf("ROW\t%s\t%.1f\t%.1f\t%.2f\t%.2f\n", measure.c_str(), norla, floor,
                floor > 0 ? norla / floor : -1, target);
    std::fflush(stdout);
}

// Times loads with a real event loop, as the player runs one: the browser hands the page's
// bytes over through the loop, so a polling wait would slow the written page and not the file.
struct Loads {
    explicit Loads(QWebEngineView& view) : page(*view.page()) {
        QObject::connect(&view, &QWebEngineView::loadFinished, [this](bool ok) {
            succeeded = ok;
            loop.quit();
        });
    }
    // Milliseconds from `start` to the next load finished and the page laid out (-1 when it
    // failed or never came).
    double Time(const std::function<void()>& start, int limitMs = 30000) {
        succeeded = false;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(limitMs);
        const qint64 pagePid = page.renderProcessPid();
        const double pageBefore = bench::ProcessorMs(pagePid);
        const double ownBefore = bench::ProcessorMs(getpid());
        QElapsedTimer timer;
        timer.start();
        start();
        started.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        loop.exec();
        if (!succeeded)
            return -1;
        if (!bench::WaitForLayout(page, limitMs))
            return -1;
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        // A load that moved to a new page process has no before to count from.
        if (pageBefore >= 0 && page.renderProcessPid() == pagePid)
            pageCpu.push_back(bench::ProcessorMs(pagePid) - pageBefore);
        ownCpu.push_back(bench::ProcessorMs(getpid()) - ownBefore);
        return ms;
    }
    QWebEnginePage& page;
    QEventLoop loop;
    bool succeeded = false;
    std::vector<double> started;  // milliseconds each start took before the browser's part
    std::vector<double> pageCpu;  // processor ms of the page process, each load
    std::vector<double> ownCpu;   // processor ms of this process (the browser's side), each load
};

// The result of a script in the page, or -1 when none came.
double RunScript(QWebEngineView& view, const QString& script) {
    double result = -2;
    view.page()->runJavaScript(script, 0, [&result](const QVariant& value) {
        result = value.isValid() ? value.toDouble() : -1;
    });
    bench::WaitFor([&result] { return result > -2; }, 60000);
    return result;
}

// The number of channel links the browser shows now.
int ShownLinks(QWebEngineView& view) {
    return static_cast<int>(RunScript(
        view, QStringLiteral("document.querySelectorAll('#tvlist a[id^=channel_]').length")));
}

// Milliseconds the page takes for a key typed into its search field: the channels filtered and
// the page laid out again. The first key also gathers the channel rows.
double SearchMs(QWebEngineView& view, const QString& query) {
    return RunScript(view, QStringLiteral("(function () { var t = performance.now(); "
                                          "$('search').value = '%1'; findChannels('%1'); "
                                          "void document.body.offsetHeight; "
                                          "return performance.now() - t; })()")
                               .arg(query));
}

// Processor time (user and system) of the browser's processes below this one, in ms.
double BrowserCpuMs() {
    double ms = 0;
    for (const long pid : bench::ProcessTree()) {
        if (pid != getpid())
            ms += std::max(0.0, bench::ProcessorMs(pid));
    }
    return ms;
}

// Waits until the browser's processes have been idle for a moment (under a tenth of a processor
// over 200 ms, at most 20 s); milliseconds waited. After a large page's load finished the page
// process may still be working (freeing the last page, painting), and on a small machine the
// next build would share the processors with it.
double SettleBrowser() {
    QElapsedTimer waited;
    waited.start();
    for (double before = BrowserCpuMs(); waited.elapsed() < 20000;) {
        bench::WaitFor([] { return false; }, 200);
        const double now = BrowserCpuMs();
        if (now - before < 20)
            break;
        before = now;
    }
    return static_cast<double>(waited.elapsed());
}

// Hands the page on to the player's browser and notes when it arrives: where the build ends, by
// the wall and by the building thread's processor time.
struct WriteClock : norla::ChannelBrowser {
    explicit WriteClock(norla::QtChannelBrowser& to) : browser(to) {}
    static double ThreadCpuMs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }
    void Start() {
        wall.start();
        cpuStart = ThreadCpuMs();
    }
    void WritePage(std::string_view html, std::string_view baseUrl) override {
        builtMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
        builtCpuMs = ThreadCpuMs() - cpuStart;
        browser.WritePage(html, baseUrl);
    }
    void Navigate(std::string_view address) override { browser.Navigate(address); }
    void Refresh() override { browser.Refresh(); }
    void RunScript(std::string_view script) override { browser.RunScript(script); }
    void ReadScript(std::string_view script, std::function<void(std::string)> done) override {
        browser.ReadScript(script, std::move(done));
    }

    norla::QtChannelBrowser& browser;
    QElapsedTimer wall;
    double cpuStart = 0;
    double builtMs = -1;
    double builtCpuMs = -1;
};

struct Bench {
    QTemporaryDir folder;
    norla::PlayerSettings settings;
    SilentDialogs dialogs;
    norla::ChannelPages pages{
        settings, {folder.path().toStdString(), "http://127.0.0.1:9"}, dialogs};
    norla::QtChannelBrowser browser;
    WriteClock writes{browser};
    Loads loads{browser};
    int rounds = 5;

    void WriteFile(const std::string& name, const std::string& bytes) {
        std::ofstream(folder.filePath(QString::fromStdString(name)).toStdString(), std::ios::binary)
            << bytes;
    }
    // tv.txt with one line naming a playlist file of the folder.
    void WritePlaylist(const std::string& text) {
        WriteFile("list.m3u", text);
        WriteFile("tv.txt",
                  "列表,m3u:" + folder.filePath(QStringLiteral("list.m3u")).toStdString() + "\n");
    }
    // A fresh build of the local page into `file`: new link numbers, as every show has.
    void WriteFreshPage(const QString& file) {
        std::ofstream(file.toStdString(), std::ios::binary | std::ios::trunc)
            << norla::ToUtf8(pages.BuildChannelPage());
    }
    std::vector<double> builds;  // milliseconds of the builds of the player's shows
    // The player's show of its local page (no remote playlists here), its build timed apart.
    void ShowLocalPage() {
        pages.SetBrowser(&writes);  // the clock sits between the pages and the browser
        writes.Start();
        pages.ShowLocalChannelPage(false);
        builds.push_back(writes.builtMs);
    }

    struct Shown {
        double written = -1;  // the player's show: build to load finished
        double file = -1;     // the same HTML from a file
        double start = -1;    // the synchronous part of the player's show
        double build = -1;    // of that, the build
        // Processor ms per load: the page process and this one, each way.
        double writtenPageCpu = -1;
        double filePageCpu = -1;
        double writtenOwnCpu = -1;
        double fileOwnCpu = -1;
    };
    // Each way in its own series after one untimed load (moving between the two origins starts
    // a new page process, which the player never does when it shows its page again); three
    // passes in turn. Each timed load starts once the browser is idle. Every build numbers its
    // channels on from the last, so each written page is new to the browser; the file gets a
    // fresh build before each load too: the engine loads the very page it has just shown markedly
    // faster than a new one, which the player never asks of it.
    Shown CompareWithFile(int limitMs = 30000) {
        const QString file = folder.filePath(QStringLiteral("page.html"));
        const auto written = [&] { ShowLocalPage(); };
        const auto fromFile = [&] { browser.load(QUrl::fromLocalFile(file)); };
        const auto freshFile = [&] { WriteFreshPage(file); };
        std::vector<double> pageCpu[2];
        std::vector<double> ownCpu[2];
        // way: 0 written, 1 file
        const auto series = [&](const std::function<void()>& load, std::vector<double>& times,
                                int way) {
            if (way == 1)
                freshFile();
            loads.Time(load, limitMs);
            loads.pageCpu.clear();
            loads.ownCpu.clear();
            for (int round = 0; round < rounds; ++round) {
                if (way == 1)
                    freshFile();
                SettleBrowser();
                times.push_back(loads.Time(load, limitMs));
            }
            pageCpu[way].insert(pageCpu[way].end(), loads.pageCpu.begin(), loads.pageCpu.end());
            ownCpu[way].insert(ownCpu[way].end(), loads.ownCpu.begin(), loads.ownCpu.end());
        };
        std::vector<double> writtenTimes;
        std::vector<double> fileTimes;
        std::vector<double> starts;
        std::vector<double> timedBuilds;
        for (int pass = 0; pass < 3; ++pass) {
            loads.started.clear();
            builds.clear();
            series(written, writtenTimes, 0);
            starts.insert(starts.end(), loads.started.begin() + 1, loads.started.end());
            timedBuilds.insert(timedBuilds.end(), builds.begin() + 1, builds.end());
            series(fromFile, fileTimes, 1);
        }
        return {bench::Median(writtenTimes), bench::Median(fileTimes),  bench::Median(starts),
                bench::Median(timedBuilds),  bench::Median(pageCpu[0]), bench::Median(pageCpu[1]),
                bench::Median(ownCpu[0]),    bench::Median(ownCpu[1])};
    }

    struct ScalePoint {
        int channels = 0;
        double build = -1;
        double buildCpu = -1;  // the build's processor time (its thread's clock)
        double shown = -1;
        double shownCpu = -1;  // the browser processes' processor time for one show
        double file = -1;      // the same HTML from a file
        double fileCpu = -1;
        double settle = -1;  // waited for the browser to go idle after a load finished
        double search = -1;
        double pss = -1;
        int links = 0;
    };
    // Each timed show and file load starts once the browser's processes are idle: the last
    // page's work after its load finished is neither this build's nor this load's. Five rounds:
    // a load now and then takes twice the page process's time (in the file's loads too).
    ScalePoint Scale(int channels) {
        WritePlaylist(bench::ScalePlaylist(channels));
        ScalePoint point;
        point.channels = channels;
        constexpr int kLimitMs = 120000;
        const int timedRounds = std::max(5, rounds);
        pages.SetBrowser(&writes);
        const auto show = [&] {
            writes.Start();
            pages.ShowLocalChannelPage(false);
        };
        // Each series after one untimed load: the first build faults its tables in, and moving
        // between the player's origin and files starts a new page process.
        const auto series = [&](
                                const std::function<void()>& load, std::vector<double>& times,
                                std::vector<double>& cpu, std::vector<double>* builds = nullptr,
                                std::vector<double>* buildCpu = nullptr,
                                std::vector<double>* keys = nullptr,
                                const std::function<void()>& prepare = [] {}) {
            prepare();
            loads.Time(load, kLimitMs);
            std::vector<double> settles;
            for (int round = 0; round < timedRounds; ++round) {
                prepare();
                settles.push_back(SettleBrowser());
                const double before = BrowserCpuMs();
                times.push_back(loads.Time(load, kLimitMs));
                cpu.push_back(BrowserCpuMs() - before);
                if (builds != nullptr) {
                    builds->push_back(writes.builtMs);
                    buildCpu->push_back(writes.builtCpuMs);
                }
                // The first key on each shown page, typed once the page has settled: the list is
                // laid out after the load finished (it stays hidden until the page is parsed),
                // which is the page's cost, not the key's.
                if (keys != nullptr) {
                    SettleBrowser();
                    keys->push_back(SearchMs(browser, QStringLiteral("频道1999")));
                }
            }
            return bench::Median(settles);
        };
        std::vector<double> builds, buildCpu, shown, shownCpu, keys;
        point.settle = series(show, shown, shownCpu, &builds, &buildCpu, &keys);
        point.build = bench::Median(builds);
        point.buildCpu = bench::Median(buildCpu);
        point.shown = bench::Median(shown);
        point.shownCpu = bench::Median(shownCpu);
        point.search = bench::Median(keys);
        point.pss = bench::TreePssMb();
        point.links = ShownLinks(browser);
        pages.SetBrowser(&browser);

        // The engine's own growth: the same HTML loaded from a file, built afresh before each
        // load as the player's shows are (see CompareWithFile).
        const QString file = folder.filePath(QStringLiteral("scale.html"));
        const auto freshFile = [&] { WriteFreshPage(file); };
        std::vector<double> fileTimes, fileCpu;
        series([&] { browser.load(QUrl::fromLocalFile(file)); }, fileTimes, fileCpu, nullptr,
               nullptr, nullptr, freshFile);
        point.file = bench::Median(fileTimes);
        point.fileCpu = bench::Median(fileCpu);
        return point;
    }
};

// Scale: each step against linear growth from the step before. The lines before the ROW lines
// give the processor times, steadier than the wall on a shared machine, and the same HTML from a
// file: how much of the page's growth is the engine's own.
void RunScale(Bench& bench) {
    std::vector<Bench::ScalePoint> points;
    for (const int channels : {10000, 50000, 200000}) {
        points.push_back(bench.Scale(channels));
        const Bench::ScalePoint& p = points.back();
        std::printf(
            "scale %d channels: build %.1f ms (processor %.1f), shown %.1f ms (browser processor "
            "%.0f), from a file %.1f ms (%.0f), settled %.0f ms, first search key %.1f ms, "
            "memory %.0f MB, links %d\n",
            p.channels, p.build, p.buildCpu, p.shown, p.shownCpu, p.file, p.fileCpu, p.settle,
            p.search, p.pss, p.links);
        std::fflush(stdout);
    }
    for (size_t i = 1; i < points.size(); ++i) {
        const Bench::ScalePoint& from = points[i - 1];
        const Bench::ScalePoint& to = points[i];
        const double factor = static_cast<double>(to.channels) / from.channels;
        const std::string step = std::to_string(from.channels / 1000) + "k to " +
                                 std::to_string(to.channels / 1000) + "k channels";
        std::printf(
            "scale %s against linear: build processor %.2f, shown browser processor %.2f, from a "
            "file %.2f (browser processor %.2f)\n",
            step.c_str(), to.buildCpu / (from.buildCpu * factor),
            to.shownCpu / (from.shownCpu * factor), to.file / (from.file * factor),
            to.fileCpu / (from.fileCpu * factor));
        Row(step + ": build (ms; floor: linear)", to.build, from.build * factor, 1);
        Row(step + ": shown (ms; floor: linear)", to.shown, from.shown * factor, 1);
        Row(step + ": first search key (ms; floor: linear)", to.search, from.search * factor, 1);
        Row(step + ": memory (MB; floor: linear)", to.pss, from.pss * factor, 1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    norla::QtChannelBrowser::RegisterScheme();
    // Heap of a parsed 50 000-entry playlist against its size, before the browser's threads
    // allocate alongside.
    const std::string provider = bench::ProviderPlaylist(50000, 40);
    double parsedMb = 0;
    {
        // Large blocks are mapped apart from the heap: both count.
        const auto inUse = [] { return mallinfo2().uordblks + mallinfo2().hblkhd; };
        const size_t before = inUse();
        const norla::PlaylistRead read = norla::ReadPlaylist(provider);
        parsedMb = static_cast<double>(inUse() - before) / 1048576.0;
        if (read.list.entries.size() != 50000)
            std::printf("playlist_entries_read %zu\n", read.list.entries.size());
    }

    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    Bench bench;
    bench.rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    bench.browser.resize(300, 550);
    bench.browser.show();
    bench.pages.SetBrowser(&bench.browser);
    // "scale" as the second argument runs the scale part alone.
    if (argc > 2 && std::string_view(argv[2]) == "scale") {
        RunScale(bench);
        return 0;
    }

    // The local page of a 10 000-channel tv.txt.
    bench.WriteFile("tv.txt", bench::ChannelListText(100, 100));
    const Bench::Shown local = bench.CompareWithFile();
    const double localBuild = local.build;
    std::printf("page_10000_build_ms %.1f\npage_10000_build_and_write_ms %.1f\n", localBuild,
                local.start);
    std::printf("page_10000_written_ms %.1f\npage_10000_file_ms %.1f\n", local.written, local.file);
    std::printf(
        "page_10000_processor_ms page process written %.0f file %.0f, this process written "
        "%.0f file %.0f\n",
        local.writtenPageCpu, local.filePageCpu, local.writtenOwnCpu, local.fileOwnCpu);
    Row("local page, 10 000 channels: whole build (ms; floor: budget)", localBuild, 20, 1);
    Row("local page, 10 000 channels: shown (ms)", local.written, local.file, 1.1);
    if (argc > 2 && std::string_view(argv[2]) == "local")
        return 0;  // the 10 000-channel rows alone

    // The page of a 50 000-entry playlist named in tv.txt.
    bench.WritePlaylist(provider);
    const Bench::Shown playlist = bench.CompareWithFile();
    const double playlistBuild = playlist.build;
    std::printf("playlist_50000_build_ms %.1f\nplaylist_50000_build_and_write_ms %.1f\n",
                playlistBuild, playlist.start);
    std::printf("playlist_50000_written_ms %.1f\nplaylist_50000_file_ms %.1f\n", playlist.written,
                playlist.file);
    std::printf(
        "playlist_50000_processor_ms page process written %.0f file %.0f, this process "
        "written %.0f file %.0f\n",
        playlist.writtenPageCpu, playlist.filePageCpu, playlist.writtenOwnCpu, playlist.fileOwnCpu);
    Row("playlist, 50 000 entries: read and page built (ms; floor: budget)", playlistBuild, 150, 1);
    Row("playlist, 50 000 entries: shown (ms)", playlist.written, playlist.file, 1.2);
    Row("playlist, 50 000 entries: parsed list (MB; floor: playlist size)", parsedMb,
        static_cast<double>(provider.size()) / 1048576.0, 3);
    if (argc > 2 && std::string_view(argv[2]) == "pages")
        return 0;  // the 10 000-channel and playlist rows alone

    // 20 000 channels: a page of over 4 MB, which setHtml refuses.
    bench.WriteFile("tv.txt", bench::ChannelListText(100, 200));
    const std::string big = norla::ToUtf8(bench.pages.BuildChannelPage());
    const double bigMs = bench.loads.Time([&] { bench.ShowLocalPage(); });
    std::printf("page_20000_bytes %zu\npage_20000_written_ms %.1f\npage_20000_links_shown %d\n",
                big.size(), bigMs, ShownLinks(bench.browser));
    bench.loads.Time([&] { bench.browser.load(QUrl(QStringLiteral("about:blank"))); });
    bench.loads.Time([&] {
        bench.browser.setHtml(QString::fromStdString(big),
                              QUrl(QStringLiteral("http://127.0.0.1:9/")));
    });
    std::printf("page_20000_sethtml_links_shown %d\n", ShownLinks(bench.browser));

    RunScale(bench);
    return 0;
}
