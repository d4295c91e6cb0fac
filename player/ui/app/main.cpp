#include <QApplication>

#include <clocale>

#include "player/platform/qt/QtChannelBrowser.h"
#include "player/ui/Application.h"

int main(int argc, char** argv) {
    norla::QtChannelBrowser::RegisterScheme();
    QApplication app(argc, argv);
    // Qt takes the numeric locale from the environment; the media engine needs "C".
    std::setlocale(LC_NUMERIC, "C");
    norla::Application player;
    return player.Run();
}
