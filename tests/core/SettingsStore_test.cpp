#include "player/core/SettingsStore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "player/core/SecretBox.h"
#include "player/core/Text.h"
#include "tests/support/KilledChild.h"
#include "tests/support/TempDir.h"

namespace norla {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

unsigned Mode(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

class SettingsStoreTest : public testing::Test {
  protected:
    // The folder does not exist yet: the first write has to make it.
    fs::path Folder() const { return dir_ / "config" / "Norla"; }
    fs::path File() const { return Folder() / "settings.reg"; }

    test::TempDir dir_;
    SettingsStore store_{File(), Folder() / "key"};
};

TEST_F(SettingsStoreTest, IntegersRoundTripAndOtherTypesReadAsDefault) {
    for (int32_t value : {0, 95, -1, INT32_MIN, INT32_MAX}) {
        ASSERT_TRUE(store_.WriteSettingInt("volume", value));
        EXPECT_EQ(store_.ReadSettingInt("volume", 7), value);
    }
    EXPECT_EQ(store_.ReadSettingText("volume"), "");
    EXPECT_EQ(store_.ReadSettingInt("missing", 42), 42);

    store_.WriteSettingText("volume", "95");
    EXPECT_EQ(store_.ReadSettingInt("volume", 7), 7);
}

TEST_F(SettingsStoreTest, TextsRoundTripByteForByte) {
    const std::string texts[] = {
        "",
        "13800000000",
        Gbk("中文频道"),
        R"(quote " and backslash \ inside)",
        "ends in a backslash\\",
        std::string("\x95\x5C\"", 3),  // a two-byte character whose second byte is '\'
        "two\r\nlines",
        std::string(5000, 'x'),  // longer than any first read buffer
    };
    for (const std::string& text : texts) {
        ASSERT_TRUE(store_.WriteSettingText("phone", text)) << text;
        EXPECT_EQ(store_.ReadSettingText("phone"), text) << text;
    }
    EXPECT_EQ(store_.ReadSettingInt("phone", -5), -5);
    // Everything after a zero byte is lost, as with any zero-terminated value.
    store_.WriteSettingText("phone", std::string("ab\0cd", 5));
    EXPECT_EQ(store_.ReadSettingText("phone"), "ab");
}

TEST_F(SettingsStoreTest, WritesTheRegeditFormWithPrivateModes) {
    store_.WriteSettingInt("volume", 95);
    store_.WriteSettingText("phone", "13800000000");
    EXPECT_EQ(ReadFile(File()),
              "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Norla]\n"
              "\"volume\"=dword:0000005f\n\"phone\"=\"13800000000\"\n");
    EXPECT_EQ(Mode(File()), 0600u);
    EXPECT_EQ(Mode(Folder()), 0700u);
}

TEST_F(SettingsStoreTest, KeepsUnknownLinesSectionsAndValues) {
    fs::create_directories(Folder());
    const std::string original =
        "REGEDIT4\r\n\r\n; kept comment\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n\"volume\"=dword:00000001\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Norla]\r\n"
        "\"future\"=hex:01,02,\\\r\n  03\r\n"
        "\"Phone\"=\"1\"\r\n"
        "\"alias\"=hex(2):61,62,\\\r\n  63,00\r\n";
    WriteFile(File(), original);
    EXPECT_EQ(store_.ReadSettingInt("volume", 95), 95);  // other keys are not ours
    EXPECT_EQ(store_.ReadSettingText("phone"), "1");     // names ignore case
    EXPECT_EQ(store_.ReadSettingText("alias"), "abc");   // expandable text, not expanded

    ASSERT_TRUE(store_.WriteSettingInt("volume", 7));
    ASSERT_TRUE(store_.WriteSettingText("phone", "2"));
    EXPECT_EQ(ReadFile(File()),
              "REGEDIT4\n\n; kept comment\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"volume\"=dword:00000001\n\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Norla]\n"
              "\"future\"=hex:01,02,\\\n  03\n"
              "\"phone\"=\"2\"\n"
              "\"alias\"=hex(2):61,62,\\\n  63,00\n"
              "\"volume\"=dword:00000007\n");
    EXPECT_EQ(store_.ReadSettingInt("volume", 95), 7);
}

TEST_F(SettingsStoreTest, DamagedFileGivesWhatCanBeReadAndStaysWritable) {
    fs::create_directories(Folder());
    std::string junk = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Norla]\n";
    junk += "\"hard\"=dword:zz\n\"phone\"=\"1380\n\"ratio\"=dword:123456789\n";
    junk += std::string("\0\xFF\xFE\"\\\"=\n\x81", 10);
    junk += "\n\"sound\"=dword:00002720\n\"quality\"=\"0\"\n\"vol";  // cut off mid-line
    WriteFile(File(), junk);
    EXPECT_EQ(store_.ReadSettingInt("hard", 1), 1);
    EXPECT_EQ(store_.ReadSettingText("phone"), "");
    EXPECT_EQ(store_.ReadSettingInt("ratio", 10017), 10017);
    EXPECT_EQ(store_.ReadSettingInt("sound", 10011), 10016);
    EXPECT_EQ(store_.ReadSettingInt("quality", 1), 1);

    ASSERT_TRUE(store_.WriteSettingText("phone", "13800000000"));
    EXPECT_EQ(store_.ReadSettingText("phone"), "13800000000");
    EXPECT_EQ(store_.ReadSettingInt("sound", 10011), 10016);

    // A hex value cut off after its continuation mark does not swallow the next value written,
    // and reads the same before and after it.
    WriteFile(File(),
              "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Norla]\n\"x\"=hex(1):41,\\\n  42\\\n");
    EXPECT_EQ(store_.ReadSettingText("x"), "AB");
    ASSERT_TRUE(store_.WriteSettingText("phone", "13800000000"));
    EXPECT_EQ(store_.ReadSettingText("phone"), "13800000000");
    EXPECT_EQ(store_.ReadSettingText("x"), "AB");
    ASSERT_TRUE(store_.WriteSettingInt("volume", 40));
    EXPECT_EQ(store_.ReadSettingInt("volume", 95), 40);

    std::string binary;
    for (int i = 0; i < 4096; ++i)
        binary.push_back(static_cast<char>((i * 37) % 256));
    WriteFile(File(), binary);
    EXPECT_EQ(store_.ReadSettingInt("volume", 95), 95);
    ASSERT_TRUE(store_.WriteSettingInt("volume", 30));
    EXPECT_EQ(store_.ReadSettingInt("volume", 95), 30);
    EXPECT_EQ(ReadFile(File()).substr(0, binary.size()), binary);
}

TEST_F(SettingsStoreTest, CrashBeforeTheRenameLeavesTheOldFileWhole) {
    store_.WriteSettingInt("volume", 50);
    store_.WriteSettingText("phone", "1");
    const std::string before = ReadFile(File());

    // The player is killed with the new file written and not yet in place.
    ASSERT_TRUE(test::DiesAtKillPoint([&](const test::KillPoint& kill) {
        SettingsStore dying(File(), Folder() / "key");
        dying.SetBeforeCommitForTest(kill);
        dying.WriteSettingInt("volume", 60);
    }));
    EXPECT_EQ(ReadFile(File()), before);
    EXPECT_EQ(store_.ReadSettingInt("volume", 95), 50);

    // The next run finds the crash's leftover temporary file and goes on undisturbed.
    int leftovers = 0;
    for (const auto& entry : fs::directory_iterator(Folder())) {
        leftovers += entry.path().filename().string().starts_with("settings.reg.tmp") ? 1 : 0;
    }
    EXPECT_EQ(leftovers, 1);
    ASSERT_TRUE(store_.WriteSettingInt("volume", 70));
    EXPECT_EQ(store_.ReadSettingInt("volume", 95), 70);
    EXPECT_EQ(store_.ReadSettingText("phone"), "1");
}

TEST_F(SettingsStoreTest, FolderThatCannotBeMadeFailsTheWriteQuietly) {
    WriteFile(Folder().parent_path(), "a file where the folder should go");
    SettingsStore store(Folder() / "settings.reg", Folder() / "key");
    EXPECT_FALSE(store.WriteSettingInt("volume", 1));
    EXPECT_FALSE(store.WriteProtectedText("sessionid", "token"));
    EXPECT_EQ(store.ReadSettingInt("volume", 95), 95);
}

TEST_F(SettingsStoreTest, UnreadableFilesGiveDefaultsAndAreNotWrittenOver) {
    // A folder where the file should be: opening works, every read fails.
    fs::create_directories(File());
    EXPECT_EQ(store_.ReadSettingInt("volume", 95), 95);
    EXPECT_EQ(store_.ReadSettingText("phone"), "");
    EXPECT_FALSE(store_.WriteSettingInt("volume", 1));

    const std::string sealed = std::string(SecretBox::kPrefix) + std::string(64, '0');
    SettingsStore keyless(dir_ / "settings.reg", File());
    ASSERT_TRUE(keyless.WriteSettingText("sessionid", sealed));
    EXPECT_EQ(keyless.ReadProtectedText("sessionid"), "");
    EXPECT_FALSE(keyless.WriteProtectedText("sessionid", "token"));

    // A file this user may not read keeps every value it holds (root reads it regardless).
    if (::geteuid() != 0) {
        const fs::path locked = dir_ / "locked.reg";
        WriteFile(locked, "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Norla]\n\"x\"=\"1\"\n");
        fs::permissions(locked, fs::perms::none);
        SettingsStore store(locked, dir_ / "key");
        EXPECT_EQ(store.ReadSettingInt("volume", 95), 95);
        EXPECT_FALSE(store.WriteSettingInt("volume", 1));
        fs::permissions(locked, fs::perms::owner_read);
        EXPECT_EQ(store.ReadSettingText("x"), "1");
    }
}

TEST_F(SettingsStoreTest, SecretsAreStoredProtected) {
    const std::string token = "a1b2c3d4e5f6-session";
    ASSERT_TRUE(store_.WriteProtectedText("sessionid", token));
    EXPECT_EQ(store_.ReadProtectedText("sessionid"), token);
    const std::string file = ReadFile(File());
    EXPECT_EQ(file.find(token), std::string::npos);
    EXPECT_NE(file.find("\"sessionid\"=\"enc1:"), std::string::npos);
    EXPECT_EQ(Mode(Folder() / "key"), 0600u);
    EXPECT_EQ(fs::file_size(Folder() / "key"), 32u);

    // Older clear values are taken as they stand.
    store_.WriteSettingText("sessionid", "legacy-clear");
    EXPECT_EQ(store_.ReadProtectedText("sessionid"), "legacy-clear");

    // A sealed value that does not open reads as no value, never as its sealed text: moved
    // under another name, damaged, or under a key that was lost or replaced.
    ASSERT_TRUE(store_.WriteProtectedText("sessionid", token));
    const std::string sealed = store_.ReadSettingText("sessionid");
    store_.WriteSettingText("other", sealed);
    EXPECT_EQ(store_.ReadProtectedText("other"), "");
    store_.WriteSettingText("damaged", std::string(SecretBox::kPrefix) + "zz");
    EXPECT_EQ(store_.ReadProtectedText("damaged"), "");
    WriteFile(Folder() / "key", std::string(32, 'k'));
    EXPECT_EQ(store_.ReadProtectedText("sessionid"), "");
    fs::remove(Folder() / "key");
    EXPECT_EQ(store_.ReadProtectedText("sessionid"), "");

    // A new key is made on the next write; an empty secret is written empty.
    ASSERT_TRUE(store_.WriteProtectedText("sessionid", token));
    EXPECT_EQ(store_.ReadProtectedText("sessionid"), token);
    ASSERT_TRUE(store_.WriteProtectedText("sessionid", ""));
    EXPECT_EQ(store_.ReadSettingText("sessionid"), "");
}

// Two copies of the player each merging their own values into the file at the same time: the
// lock around read-merge-write keeps every value of both.
TEST_F(SettingsStoreTest, ConcurrentWritersLoseNothing) {
    constexpr int kEach = 40;
    auto writer = [this](char copy) {
        SettingsStore store(File(), Folder() / "key");
        for (int i = 0; i < kEach; ++i)
            EXPECT_TRUE(store.WriteSettingInt(std::string(1, copy) + std::to_string(i), i));
    };
    std::thread first(writer, 'a');
    std::thread second(writer, 'b');
    first.join();
    second.join();
    for (const char copy : {'a', 'b'}) {
        for (int i = 0; i < kEach; ++i)
            EXPECT_EQ(store_.ReadSettingInt(std::string(1, copy) + std::to_string(i), -1), i);
    }
    EXPECT_EQ(Mode(fs::path(File().string() + ".lock")), 0600u);
}

// Descriptors an engine started now would inherit (not close-on-exec), beyond the standard three.
std::set<std::string> InheritableDescriptors() {
    std::set<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        const int flags = ::fcntl(fd, F_GETFD);
        if (fd > 2 && flags >= 0 && (flags & FD_CLOEXEC) == 0)
            found.insert(fs::read_symlink(entry.path()).string());
    }
    return found;
}

TEST_F(SettingsStoreTest, WriteInTheMiddleHoldsOnlyCloseOnExecDescriptors) {
    const std::set<std::string> before = InheritableDescriptors();
    bool lockHeld = false;
    std::set<std::string> during;
    store_.SetBeforeCommitForTest([&] {
        for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            lockHeld =
                lockHeld || fs::read_symlink(entry.path(), error).filename() == "settings.reg.lock";
        }
        during = InheritableDescriptors();
        return true;
    });
    ASSERT_TRUE(store_.WriteSettingInt("volume", 1));
    EXPECT_TRUE(lockHeld);
    EXPECT_EQ(during, before);
}

TEST_F(SettingsStoreTest, DamagedKeyFileIsReplacedOnTheNextWrite) {
    fs::create_directories(Folder());
    WriteFile(Folder() / "key", "short");
    ASSERT_TRUE(store_.WriteProtectedText("sessionid", "token"));
    EXPECT_EQ(fs::file_size(Folder() / "key"), 32u);
    EXPECT_EQ(store_.ReadProtectedText("sessionid"), "token");
}

}  // namespace
}  // namespace norla
