// The one-player socket between a running player and a later start.
#include "player/ui/start/OnePlayer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocalSocket>
#include <QTest>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "tests/support/TempDir.h"

namespace norla {
namespace {

class OnePlayerTest : public testing::Test {
  protected:
    // What the running player received, once a start handed something over, and how often.
    std::optional<std::vector<std::string>> received;
    int calls = 0;
    OnePlayer running{[this](const std::vector<std::string>& items) {
        received = items;
        ++calls;
    }};
    test::TempDir folder;
    const QString path = QString::fromStdString((folder / "norla.socket").string());

    bool Received() {
        return QTest::qWaitFor([&] { return received.has_value(); }, 10000);
    }
    // Without blocking: the player listens on this same thread.
    void SendRaw(const QByteArray& bytes) {
        QLocalSocket socket;
        socket.connectToServer(path);
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(bytes);
        // The player may cut a long message off half-way.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return socket.bytesToWrite() == 0 ||
                       socket.state() == QLocalSocket::UnconnectedState;
            },
            10000));
        socket.disconnectFromServer();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return socket.state() == QLocalSocket::UnconnectedState; }, 10000));
    }
};

// A player that ended without removing its socket leaves a file nobody answers at.
TEST_F(OnePlayerTest, TakesOverAStaleSocketAndReceivesTheItemsPrivately) {
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    EXPECT_FALSE(OnePlayer::HandOver(path, {"http://h/a"}));
    ASSERT_TRUE(running.Listen(path));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 077, 0u);  // only the user may hand a player an address

    EXPECT_TRUE(OnePlayer::HandOver(path, {"http://h/a", "file:///srv/b%20c.mp4"}));
    ASSERT_TRUE(Received());
    EXPECT_EQ(*received, (std::vector<std::string>{"http://h/a", "file:///srv/b%20c.mp4"}));
}

TEST_F(OnePlayerTest, RefusesControlCharactersAndOverlongMessages) {
    ASSERT_TRUE(running.Listen(path));
    SendRaw("http://h/a\x01z\nhttp://h/ok\r\n\n");
    ASSERT_TRUE(Received());
    EXPECT_EQ(*received, std::vector<std::string>{});  // "\r" is a control character too
    received.reset();
    SendRaw("http://h/ok\n");
    ASSERT_TRUE(Received());
    EXPECT_EQ(*received, std::vector<std::string>{"http://h/ok"});

    // Dropped whole; the player still listens afterwards, and only the next start arrives.
    received.reset();
    calls = 0;
    SendRaw(QByteArray(512 * 1024, 'a'));
    EXPECT_TRUE(OnePlayer::HandOver(path, {"http://h/next"}));
    ASSERT_TRUE(Received());
    EXPECT_EQ(*received, std::vector<std::string>{"http://h/next"});
    EXPECT_EQ(calls, 1);
}

TEST(OnePlayerPathTest, WithoutARuntimeFolderUsesAPrivateFolder) {
    test::TempDir temp;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = runtime != nullptr ? runtime : "";
    ::setenv("XDG_RUNTIME_DIR", temp.Path().c_str(), 1);
    EXPECT_EQ(OnePlayer::SocketPath().toStdString(), (temp / "norla.socket").string());
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", temp.Path().c_str(), 1);
    const std::string path = OnePlayer::SocketPath().toStdString();
    ::unsetenv("TMPDIR");
    if (runtime != nullptr)
        ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    const std::filesystem::path folder = temp / ("norla-" + std::to_string(::getuid()));
    EXPECT_EQ(path, (folder / "norla.socket").string());
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// A runtime folder others may enter or that is a link is passed over like an unset one.
TEST(OnePlayerPathTest, ARuntimeFolderThatIsNotPrivateIsNotUsed) {
    test::TempDir temp;
    const std::filesystem::path open = temp / "open";
    std::filesystem::create_directory(open);
    std::filesystem::permissions(open, std::filesystem::perms(0755));
    std::filesystem::create_directory_symlink(temp.Path(), temp / "link");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = runtime != nullptr ? runtime : "";
    ::setenv("TMPDIR", temp.Path().c_str(), 1);
    const std::string fallback =
        (temp / ("norla-" + std::to_string(::getuid())) / "norla.socket").string();
    for (const std::filesystem::path& folder : {open, temp / "link"}) {
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        EXPECT_EQ(OnePlayer::SocketPath().toStdString(), fallback) << folder;
    }
    ::unsetenv("TMPDIR");
    if (runtime != nullptr)
        ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace norla
