#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "player/core/DiagnosticsLog.h"
#include "player/platform/qt/QtChannelBrowser.h"
#include "player/ui/app/Application.h"
#include "player/ui/start/CommandLine.h"
#include "player/ui/start/OnePlayer.h"

namespace {

constexpr int kUsageExit = 2;

}  // namespace

int main(int argc, char** argv) {
    // Our own words first: --help and --version need no display.
    const norla::CommandLine line = norla::ParseCommandLine(argc, argv);
    for (const std::string& error : line.errors)
        std::fprintf(stderr, "norla: %s\n", error.c_str());
    if (line.help) {
        std::fputs(norla::UsageText().c_str(), stdout);
        return 0;
    }
    if (line.version) {
        std::fputs(norla::VersionText().c_str(), stdout);
        return 0;
    }
    if (!line.errors.empty() && line.items.empty()) {
        std::fputs(norla::UsageText().c_str(), stderr);
        return kUsageExit;
    }
    if (line.verbose)
        setenv("NORLA_LOG", std::string(norla::kLogToStandardError).c_str(), 1);

    norla::QtChannelBrowser::RegisterScheme();
    // The toolkit sees only the program's name: the user's words are addresses, not its options.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);

    const QString socketPath = norla::OnePlayer::SocketPath();
    if (norla::OnePlayer::HandOver(socketPath, line.items))
        return 0;

    // Lets the desktop match the window to the launcher (and its icon) under Wayland too.
    QGuiApplication::setDesktopFileName(QStringLiteral("norla"));
    // Qt takes the numeric locale from the environment; the media engine needs "C".
    std::setlocale(LC_NUMERIC, "C");
    norla::Application player;
    norla::OnePlayer onePlayer(
        [&player](const std::vector<std::string>& items) { player.OpenItems(items); });
    onePlayer.Listen(socketPath);
    player.OpenItems(line.items);
    return player.Run();
}
