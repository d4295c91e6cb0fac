// The launch floor: a Qt program linking the player's libraries (each one really loaded) that
// shows an empty window of the player's size, titled "Floor". Given an HTML file, the window
// shows it in a web view where the player shows its channel page: the memory floor of a window
// with the same page.
#include <QApplication>
#include <QUrl>
#include <QWebEngineView>
#include <QWidget>

#include <mpv/client.h>

#include <clocale>

#include "player/playback/MainWindowLayout.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    // Touch the media engine so that the linker keeps it.
    const bool linked = mpv_client_api_version() != 0;
    QWidget window;
    window.setWindowTitle(linked ? QStringLiteral("Floor") : QString());
    window.resize(1024, 550);
    if (argc > 1) {
        auto* page = new QWebEngineView(&window);
        page->setGeometry(1024 - norla::kBrowserWidth, 0, norla::kBrowserWidth,
                          550 - norla::kControlStripHeight);
        page->load(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    }
    window.show();
    return QApplication::exec();
}
