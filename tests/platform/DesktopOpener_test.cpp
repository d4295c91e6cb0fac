#include "player/platform/qt/QtDesktopOpener.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <cstdlib>
#include <string>

#include "tests/support/TempDir.h"

namespace norla {
namespace {

namespace fs = std::filesystem;

// The list file goes to the desktop's opener as a file:// address, whatever its folder is
// called: xdg-open then starts the editor chosen for text files. A stand-in xdg-open on the
// path records what it was given.
TEST(DesktopOpenerTest, OpensTheFileThroughXdgOpenAsAFileAddress) {
    test::TempDir tools;
    test::TempDir home;
    const fs::path record = tools / "opened.txt";
    const fs::path opener = tools / "xdg-open";
    test::WriteFile(opener, "#!/bin/sh\nprintf '%s|' \"$@\" > '" + record.string() +
                                ".part'\n"
                                "mv '" +
                                record.string() + ".part' '" + record.string() + "'\n");
    fs::permissions(opener, fs::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (tools.Path().string() + ":" + path).c_str(), 1);
    const fs::path list = home / "我的 列表";
    fs::create_directory(list);
    test::WriteFile(list / "tv.txt", "A\n");

    QtDesktopOpener desktop;
    const bool started = desktop.OpenFile(list / "tv.txt");
    setenv("PATH", path.c_str(), 1);
    ASSERT_TRUE(started);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(record); }, 10000));
    EXPECT_EQ(test::ReadFile(record), "file://" + home.Path().string() +
                                          "/%E6%88%91%E7%9A%84%20%E5%88%97%E8%A1%A8/tv.txt|");
}

}  // namespace
}  // namespace norla
