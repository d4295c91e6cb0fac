// The launch floor: a Qt program linking the player's libraries (each one really loaded) that
// shows an empty window of the player's size, titled "Floor".
#include <QApplication>
#include <QWebEngineProfile>
#include <QWidget>

#include <mpv/client.h>

#include <clocale>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    // Touch the web engine and the media engine so that the linker keeps both.
    const bool linked =
        mpv_client_api_version() != 0 && QWebEngineProfile::staticMetaObject.className() != nullptr;
    QWidget window;
    window.setWindowTitle(linked ? QStringLiteral("Floor") : QString());
    window.resize(1024, 550);
    window.show();
    return QApplication::exec();
}
