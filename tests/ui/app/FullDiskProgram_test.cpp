// The real player on a full disk: a small file system of its own (a tmpfs in a private mount
// namespace, which needs no root where the kernel lets users make namespaces) filled to the last
// byte before the player starts.
#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/program/PlayerProgram.h"

using namespace Qt::StringLiterals;

namespace norla {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

// $1: the folder to cover with the full file system, $2: what to copy onto it first, $3: where
// to write the pid of the process that keeps the namespace (and so the files) alive after the
// player ends; then the player's command, exec'd so the process stays the player's.
const QString kFullDiskLauncher =
    uR"(set -e
mount -t tmpfs -o size=256k tmpfs "$1"
cp -a "$2"/. "$1"/
dd if=/dev/zero of="$1/filler" bs=1k 2>/dev/null || true
sleep 600 </dev/null >/dev/null 2>&1 &
echo $! > "$3"
shift 3
exec "$@"
)"_s;

bool UserNamespacesAllowed() {
    return QProcess::execute(u"unshare"_s, {u"-rm"_s, u"true"_s}) == 0;
}

// A folder on its own small file system, full by the time the player starts.
class FullDisk {
  public:
    FullDisk(test::PlayerProgram& player, const fs::path& mountPoint)
        : mountPoint_(mountPoint), stage_(stageDir_.Path()) {
        player.SetLauncher(
            u"unshare"_s,
            {u"-rm"_s, u"sh"_s, u"-c"_s, kFullDiskLauncher, u"full-disk"_s,
             QString::fromStdString(mountPoint.string()), QString::fromStdString(stage_.string()),
             QString::fromStdString((pidDir_ / "holder").string())});
    }
    ~FullDisk() {
        if (const qint64 holder = Holder(); holder > 0) {
            ::kill(static_cast<pid_t>(holder), SIGKILL);
            (void)QTest::qWaitFor([&] { return !fs::exists("/proc/" + std::to_string(holder)); },
                                  5000);
        }
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // What is copied onto the file system before it is filled.
    const fs::path& Stage() const { return stage_; }
    // The full file system as the player saw it; readable after the player ended.
    fs::path Seen() const {
        return fs::path("/proc/" + std::to_string(Holder()) + "/root") /
               mountPoint_.relative_path();
    }
    // The names on it, the filler left out.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        std::error_code error;
        for (auto entry = fs::recursive_directory_iterator(Seen(), error);
             !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
            const std::string name = entry->path().lexically_relative(Seen()).string();
            if (name != "filler")
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    qint64 Holder() const {
        return QString::fromStdString(ReadFile(pidDir_ / "holder")).toLongLong();
    }

    fs::path mountPoint_;
    test::TempDir stageDir_;
    test::TempDir pidDir_;
    fs::path stage_;
};

class FullDiskProgramTest : public testing::Test {
  protected:
    void SetUp() override {
        if (!UserNamespacesAllowed())
            GTEST_SKIP() << "this machine lets no user make a mount namespace for a small tmpfs";
    }
};

// The first start has to write the engine's support files: it ends at once with the reason and
// the hint to free the disk, and leaves no empty or cut file that a later start would take as
// the user's own.
TEST_F(FullDiskProgramTest, FirstStartEndsWithTheReasonAndLeavesNoHalfFile) {
    test::PlayerProgram player;
    test::TempDir elsewhere;
    player.UseProfile(player.Home(), player.Config(), elsewhere / "log.txt");
    FullDisk disk(player, player.Home());
    player.SetEnvironment(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    player.CaptureErrors();
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.Process().waitForFinished(30000));

    EXPECT_EQ(player.Process().exitCode(), 1);
    const QString errors = QString::fromUtf8(player.Process().readAllStandardError());
    EXPECT_TRUE(errors.contains(u"norla: 无法在运行目录中写入播放器的支持文件"_s) &&
                errors.contains(u"磁盘未满"_s))
        << errors.toStdString();
    ASSERT_TRUE(fs::exists(disk.Seen() / "filler")) << "the full file system is gone";
    EXPECT_EQ(disk.Names(), std::vector<std::string>{"codecs"});
}

// The settings' folder is full: the player still starts and closes normally, and the settings it
// could not write leave the stored file, the session with it, exactly as it was.
TEST_F(FullDiskProgramTest, SettingsThatCannotBeWrittenLeaveTheStoredFileWhole) {
    test::Desktop desktop;
    test::PlayerProgram player;
    FullDisk disk(player, player.Config() / "Norla");
    // No stored volume: closing writes one.
    const std::string stored =
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Norla]\n"
        "\"updateurl\"=\"http://127.0.0.1:9\"\n\"mobileurl\"=\"http://127.0.0.1:9\"\n"
        "\"phone\"=\"13800000000\"\n\"sessionid\"=\"kept-session\"\n";
    WriteFile(disk.Stage() / "settings.reg", stored);
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilUp()) << player.Log();
    ASSERT_TRUE(player.Close()) << player.Log();
    EXPECT_EQ(player.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.Process().exitCode(), 0);

    ASSERT_TRUE(fs::exists(disk.Seen() / "filler")) << "the full file system is gone";
    EXPECT_EQ(ReadFile(disk.Seen() / "settings.reg"), stored);
    const std::vector<std::string> names = disk.Names();
    EXPECT_TRUE(std::all_of(names.begin(), names.end(), [](const std::string& name) {
        return name == "settings.reg" || name == "settings.reg.lock" || name == "key";
    })) << testing::PrintToString(names);
}

}  // namespace
}  // namespace norla
