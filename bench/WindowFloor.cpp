// The launch floor: a Qt program linking the player's libraries that shows an empty window of
// the player's size, titled "Floor".
#include <QApplication>
#include <QWidget>

#include <clocale>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QWidget window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.resize(1024, 550);
    window.show();
    return QApplication::exec();
}
