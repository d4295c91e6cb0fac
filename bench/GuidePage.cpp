// The local page of 10 000 channels with a guide line under every channel, against the same page
// without them: from the start of the build to the browser's load finished, the lines shown.
// Prints a ROW line (see bench/run).
#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "bench/BenchClock.h"
#include "bench/ChannelList.h"
#include "bench/PageShown.h"
#include "bench/SilentDialogs.h"
#include "player/channels/ChannelPage.h"
#include "player/core/PlayerSettings.h"
#include "player/guide/GuideBoard.h"
#include "player/platform/qt/QtChannelBrowser.h"

namespace {

// The ratio the page with guide lines may take against the plain page, printed as the ROW line's
// last column: 1.2 allows the lined page to load 20% slower.
constexpr double kTargetRatio = 1.2;

// Milliseconds from `start` to the browser's next load finished and the page laid out, -1 when
// it failed.
double TimeLoad(QWebEngineView& view, const std::function<void()>& start) {
    // The loop ends on the first loadFinished or after 30 s. On a timeout `ok` stays false, so the
    // round returns -1.
    QEventLoop loop;
    bool ok = false;
    // Connected before `start` runs, so a load that finishes at once still reaches the loop.
    const auto connection =
        QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool succeeded) {
            ok = succeeded;
            loop.quit();
        });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    start();
    loop.exec();
    // The lambda refers to this call's locals, so it is cut off before they go out of scope and
    // before the next load fires the signal.
    QObject::disconnect(connection);
    if (!ok || !bench::WaitForLayout(*view.page(), 30000))
        return -1;
    // The time includes the wait for layout, not only loadFinished.
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Counts the links that carry a data-g attribute in the loaded page.
int GuideLines(QWebEngineView& view) {
    // runJavaScript answers asynchronously, so -1 marks "no answer yet" for the wait. If 10 s pass
    // without the callback, -1 is returned.
    int count = -1;
    view.page()->runJavaScript(QStringLiteral("document.querySelectorAll('a[data-g]').length"), 0,
                               [&count](const QVariant& value) { count = value.toInt(); });
    bench::WaitFor([&count] { return count >= 0; }, 10000);
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    norla::QtChannelBrowser::RegisterScheme();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;

    QTemporaryDir folder;
    std::ofstream(folder.filePath(QStringLiteral("tv.txt")).toStdString(), std::ios::binary)
        << bench::ChannelListText(100, 100);
    norla::PlayerSettings settings;
    bench::SilentDialogs dialogs;
    norla::ChannelPages pages(settings, {folder.path().toStdString(), "http://127.0.0.1:9"},
                              dialogs);
    norla::QtChannelBrowser browser;
    browser.resize(300, 550);
    browser.show();
    // The browser is set before BuildChannelPage, so every page shown afterwards goes to it.
    pages.SetBrowser(&browser);

    // Every channel has programmes: half-hour ones around now.
    pages.BuildChannelPage();
    const std::vector<norla::ChannelEntry> shown = pages.ShownChannels();
    const auto now = static_cast<int64_t>(std::time(nullptr));
    norla::Guide guide;
    for (size_t i = 0; i < shown.size(); ++i) {
        norla::ProgrammeList list;
        for (int64_t slot = 0; slot < 8; ++slot) {
            // Eight half-hour slots, from half an hour before the current one. For example, now =
            // 6400 rounds down to 5400, so the slots run from 3600 to 18000 and always cover now.
            const int64_t start = now / 1800 * 1800 + (slot - 1) * 1800;
            list.push_back(
                {start, start + 1800,
                 "节目 " + std::to_string(i) + "-" + std::to_string(slot) + " 新闻联播"});
        }
        guide.lists.push_back(std::move(list));
        // Maps shown channel i to list i, one list per channel.
        guide.listOf.push_back(static_cast<int32_t>(i));
    }
    norla::GuideBoard board;
    board.Take(shown, std::move(guide));
    // The lines come in the links; the data that moves them on is sent after the load.
    const auto with = [](const std::vector<norla::ChannelEntry>&) {
        return norla::GuideBoard::PageScript();
    };
    const auto linkLines = [&](const std::vector<norla::ChannelEntry>& page) {
        // The time is read at each page build, so the lines match the moment of that load.
        return board.LinkAttributes(page, static_cast<int64_t>(std::time(nullptr)));
    };

    const auto show = [&] { pages.ShowLocalChannelPage(false); };
    std::vector<double> plain;
    std::vector<double> lined;
    int lines = 0;
    // Three passes alternate plain and lined loads so drift affects both sets. The first load
    // after each setting change is a warm-up whose time is dropped.
    for (int pass = 0; pass < 3; ++pass) {
        pages.SetPageAddition({});
        pages.SetLinkAttributes({});
        TimeLoad(browser, show);
        for (int round = 0; round < rounds; ++round)
            plain.push_back(TimeLoad(browser, show));
        pages.SetPageAddition(with);
        pages.SetLinkAttributes(linkLines);
        TimeLoad(browser, show);
        for (int round = 0; round < rounds; ++round)
            lined.push_back(TimeLoad(browser, show));
        // Counted after each lined pass; the last pass's count is the one printed.
        lines = GuideLines(browser);
    }
    const double withMs = bench::Median(lined);
    const double withoutMs = bench::Median(plain);
    std::printf("guide_page_lines_shown %d\n", lines);
    // Columns are with, without, their ratio and the target. The ratio is -1 when the plain median
    // is not positive, as when loads failed.
    std::printf("ROW\tpage with guide lines, 10000 channels (ms)\t%.1f\t%.1f\t%.2f\t%.1f\n", withMs,
                withoutMs, withoutMs > 0 ? withMs / withoutMs : -1, kTargetRatio);
    return 0;
}
