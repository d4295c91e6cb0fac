// Test main for programs that need a QApplication (run under Xvfb).
#include <QApplication>

#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C.UTF-8");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // Qt takes the numeric locale from the environment; mpv needs "C".
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
