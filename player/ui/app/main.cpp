#include <QApplication>

#include <clocale>

#include "player/platform/qt/QtChannelBrowser.h"
#include "player/ui/Application.h"
#include "player/ui/ChannelLinks.h"
#include "player/ui/Commands.h"
#include "player/ui/MediaExtras.h"

int main(int argc, char** argv) {
    norla::QtChannelBrowser::RegisterScheme();
    QApplication app(argc, argv);
    // Lets the desktop match the window to the launcher (and its icon) under Wayland too.
    QGuiApplication::setDesktopFileName(QStringLiteral("norla"));
    // Qt takes the numeric locale from the environment; the media engine needs "C".
    std::setlocale(LC_NUMERIC, "C");
    norla::Application player;
    const std::unique_ptr<norla::Commands> commands = norla::InstallCommands(player);
    norla::ChannelLinksInstaller links(player);
    norla::MediaExtras extras(player, *commands);
    // The page menu stays away while an account window is open.
    commands->accountWindowOpen = [&links] {
        return links.Links() != nullptr && links.Links()->AccountWindowOpen();
    };
    return player.Run();
}
