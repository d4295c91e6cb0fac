#include <QApplication>

#include <clocale>

#include "player/ui/MainWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    norla::MainWindow window;
    window.show();
    return app.exec();
}
