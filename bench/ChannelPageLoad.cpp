// The local channel page in the player's browser: from the start of the build to the browser's
// load finished, against the same browser loading the same HTML from a file. Then a list whose
// page is larger than the 2 MB that a written document (setHtml) may have: it must still show.
// Prints one line per measure; the medians are in milliseconds.
#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "bench/BenchClock.h"
#include "bench/ChannelList.h"
#include "bench/SilentDialogs.h"
#include "player/channels/ChannelPage.h"
#include "player/core/PlayerSettings.h"
#include "player/core/Text.h"
#include "player/platform/qt/QtChannelBrowser.h"

namespace {

using bench::SilentDialogs;

// Times loads with a real event loop, as the player runs one: the browser hands the page's
// bytes over through the loop, so a polling wait would slow the written page and not the file.
struct Loads {
    explicit Loads(QWebEngineView& view) {
        QObject::connect(&view, &QWebEngineView::loadFinished, [this](bool ok) {
            succeeded = ok;
            loop.quit();
        });
    }
    // Milliseconds from `start` to the next load finished (-1 when it failed or never came).
    double Time(const std::function<void()>& start) {
        succeeded = false;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(30000);
        QElapsedTimer timer;
        timer.start();
        start();
        started.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        loop.exec();
        if (!succeeded)
            return -1;
        return static_cast<double>(timer.nsecsElapsed()) / 1e6;
    }
    QEventLoop loop;
    bool succeeded = false;
    std::vector<double> started;  // milliseconds each start took before the browser's part
};

// The number of channel links the browser shows now.
int ShownLinks(QWebEngineView& view) {
    int count = -1;
    view.page()->runJavaScript(
        QStringLiteral("document.querySelectorAll('a[onclick^=clickplay]').length"), 0,
        [&count](const QVariant& value) { count = value.toInt(); });
    bench::WaitFor([&count] { return count >= 0; }, 10000);
    return count;
}

void WriteList(const QTemporaryDir& folder, int categories, int perCategory) {
    std::ofstream(folder.filePath(QStringLiteral("tv.txt")).toStdString(), std::ios::binary)
        << bench::ChannelListText(categories, perCategory);
}

}  // namespace

int main(int argc, char** argv) {
    norla::QtChannelBrowser::RegisterScheme();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;

    QTemporaryDir folder;
    norla::PlayerSettings settings;
    SilentDialogs dialogs;
    norla::ChannelPages pages(settings, {folder.path().toStdString(), "http://127.0.0.1:9"},
                              dialogs);
    norla::QtChannelBrowser browser;
    browser.resize(300, 550);
    browser.show();
    pages.SetBrowser(&browser);
    Loads loads(browser);

    WriteList(folder, 100, 100);
    const QString file = folder.filePath(QStringLiteral("page.html"));
    {
        std::ofstream(file.toStdString(), std::ios::binary)
            << norla::ToUtf8(pages.BuildChannelPage());
    }
    const auto written = [&] { pages.ShowLocalChannelPage(); };
    const auto fromFile = [&] { browser.load(QUrl::fromLocalFile(file)); };
    // Each way in its own series after one untimed load: moving between the two origins starts
    // a new page process, which the player never does when it shows its page again.
    const auto series = [&](const std::function<void()>& load) {
        loads.Time(load);
        std::vector<double> times;
        for (int round = 0; round < rounds; ++round)
            times.push_back(loads.Time(load));
        return times;
    };
    std::vector<double> writtenTimes;
    std::vector<double> fileTimes;
    std::vector<double> writtenStarts;
    for (int pass = 0; pass < 3; ++pass) {
        loads.started.clear();
        for (double time : series(written))
            writtenTimes.push_back(time);
        writtenStarts.insert(writtenStarts.end(), loads.started.begin() + 1, loads.started.end());
        for (double time : series(fromFile))
            fileTimes.push_back(time);
    }
    const double writtenMs = bench::Median(writtenTimes);
    const double fileMs = bench::Median(fileTimes);
    std::printf("page_10000_build_and_write_ms %.1f\n", bench::Median(writtenStarts));
    std::printf("page_10000_written_ms %.1f\npage_10000_file_ms %.1f\npage_10000_ratio %.2f\n",
                writtenMs, fileMs, fileMs > 0 ? writtenMs / fileMs : -1);

    // 20 000 channels: a page of about 4 MB.
    WriteList(folder, 100, 200);
    const std::string big = norla::ToUtf8(pages.BuildChannelPage());
    const double bigMs = loads.Time(written);
    std::printf("page_20000_bytes %zu\npage_20000_written_ms %.1f\npage_20000_links_shown %d\n",
                big.size(), bigMs, ShownLinks(browser));
    // The same page through setHtml, for comparison: the browser refuses it.
    loads.Time([&] { browser.load(QUrl(QStringLiteral("about:blank"))); });
    loads.Time([&] {
        browser.setHtml(QString::fromStdString(big), QUrl(QStringLiteral("http://127.0.0.1:9/")));
    });
    std::printf("page_20000_sethtml_links_shown %d\n", ShownLinks(browser));
    return 0;
}
