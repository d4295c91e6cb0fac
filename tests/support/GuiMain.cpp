// Test main for programs that need a QApplication (widgets, web views, the media engine).
#include <gtest/gtest.h>

#include <QApplication>

#include <clocale>

int main(int argc, char** argv) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");  // mpv needs the C numeric locale
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
