/*
 * Checks how the updater reads its command line and its settings, and how the built program reacts
 * to a refused line. ParseCommandLine splits a '#'-separated text into address, display name and
 * target, and accepts it only when the fourth field equals the configured caller code.
 * QuilletSettingsTest points XDG_CONFIG_HOME at a fresh temporary folder in SetUp and restores the
 * old value in TearDown. Settings reads and the spawned program therefore see only the ini file
 * each test writes.
 */
#include "updater/CommandLine.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "tests/support/TempDir.h"
#include "tests/updater/UpdaterFixtures.h"
#include "updater/QuilletSettings.h"

namespace norla::quillet {
namespace {

using test::Q;

// The configured caller code given to the parser; every accepted case below carries exactly these
// nine digits as its fourth field.
const QString kCode = QStringLiteral("123456789");

// One parse expectation; for a refused line the three expected fields stay empty and are never
// compared.
struct CommandLineCase {
    const char* text;
    bool accepted;
    const char* address;
    const char* name;
    const char* target;
};

// The scheme is matched without regard to case, and only http and https pass. Fields after the
// fourth are ignored, and non-ASCII names survive. A leading space before the address or before
// the code refuses the line, as does a code that differs by one digit or has one digit too many.
TEST(CommandLineTest, AcceptsOnlyHttpAddressesWithTheCallerCode) {
    const CommandLineCase cases[] = {
        {"http://h/a.run#Tool#/opt/a.run#123456789", true, "http://h/a.run", "Tool", "/opt/a.run"},
        {"HTTP://H/a.run#Tool#a.run#123456789", true, "HTTP://H/a.run", "Tool", "a.run"},
        {"hTtPs://h/a#Tool#a#123456789", true, "hTtPs://h/a", "Tool", "a"},
        {"http://h/a#Tool#a#123456789#more#fields", true, "http://h/a", "Tool", "a"},
        {"http://h/a#更新程序#a#123456789", true, "http://h/a", "更新程序", "a"},
        {"", false, "", "", ""},
        {"http://h/a#Tool#a", false, "", "", ""},             // three fields
        {"http://h/a#Tool#a#123456788", false, "", "", ""},   // one digit off
        {"http://h/a#Tool#a#1234567890", false, "", "", ""},  // longer code
        {"http://h/a#Tool#a# 123456789", false, "", "", ""},
        {"ftp://h/a#Tool#a#123456789", false, "", "", ""},
        {"file:///bin/sh#Tool#a#123456789", false, "", "", ""},
        {" http://h/a#Tool#a#123456789", false, "", "", ""},
        {"http://h/a", false, "", "", ""},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.text);
        // fromUtf8 is needed so the Chinese display name compares equal after the round trip.
        const auto request = ParseCommandLine(QString::fromUtf8(c.text), kCode);
        // ASSERT ends the whole test at the first acceptance mismatch; the continue below keeps
        // refused lines from reaching the field checks through an empty optional.
        ASSERT_EQ(request.has_value(), c.accepted);
        if (!request)
            continue;
        EXPECT_EQ(request->address, QString::fromUtf8(c.address));
        EXPECT_EQ(request->displayName, QString::fromUtf8(c.name));
        EXPECT_EQ(request->target, QString::fromUtf8(c.target));
    }
}

// An empty configured code refuses even a line whose code field is empty, so an unset code can
// never be matched.
TEST(CommandLineTest, EmptyConfiguredCodeAcceptsNothing) {
    EXPECT_FALSE(ParseCommandLine(QStringLiteral("http://h/a#Tool#a#"), QString()));
}

// JoinArguments puts a space back between arguments, so a display name that the shell split ("My"
// and "Tool") parses back to "My Tool".
TEST(CommandLineTest, ArgumentsSplitAtSpacesAreJoinedBack) {
    const auto request = ParseCommandLine(
        JoinArguments({QStringLiteral("http://h/a#My"), QStringLiteral("Tool#a#123456789")}),
        kCode);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->displayName, QStringLiteral("My Tool"));
}

// Only a name without a slash is placed in the updater folder; both "/tmp/x/setup" and the
// relative "sub/setup" come back unchanged.
TEST(CommandLineTest, BareFileNameGoesToTheUpdaterFolder) {
    const QString dir = QStringLiteral("/opt/quillet");
    EXPECT_EQ(TargetPath(QStringLiteral("setup.run"), dir),
              QStringLiteral("/opt/quillet/setup.run"));
    EXPECT_EQ(TargetPath(QStringLiteral("/tmp/x/setup"), dir), QStringLiteral("/tmp/x/setup"));
    EXPECT_EQ(TargetPath(QStringLiteral("sub/setup"), dir), QStringLiteral("sub/setup"));
}

class QuilletSettingsTest : public testing::Test {
  protected:
    // hadValue_ keeps apart "unset" and "set to empty", so TearDown can restore either state
    // exactly.
    void SetUp() override {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        saved_ = old ? old : "";
        hadValue_ = old != nullptr;
        setenv("XDG_CONFIG_HOME", config_.Path().c_str(), 1);
    }
    // Without this, later tests in the same process would keep reading settings from a deleted
    // temporary folder.
    void TearDown() override {
        if (hadValue_) {
            setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
    }
    test::TempDir config_;
    std::string saved_;
    bool hadValue_ = false;
};

// The settings file lives at XDG_CONFIG_HOME/Quillet/quillet.ini. With no file, the defaults give
// a nine-character caller code and a 64-character publisher key. Once the file exists, its
// [General] callercode and publisherkey values replace both.
TEST_F(QuilletSettingsTest, ReadsItsIniFileAndFallsBackToDefaults) {
    EXPECT_EQ(QuilletSettingsPath(), Q(config_ / "Quillet/quillet.ini"));
    const QuilletSettings defaults = LoadQuilletSettings();
    EXPECT_EQ(defaults.callerCode.size(), 9);
    EXPECT_EQ(defaults.publisherKey.size(), 64);

    std::filesystem::create_directories(config_ / "Quillet");
    test::WriteFile(config_ / "Quillet/quillet.ini",
                    "[General]\ncallercode=987654321\npublisherkey=" + std::string(64, 'a') + "\n");
    const QuilletSettings read = LoadQuilletSettings();
    EXPECT_EQ(read.callerCode, QStringLiteral("987654321"));
    EXPECT_EQ(read.publisherKey, QString(64, QLatin1Char('a')));
}

// The real program, started without a display: a refused command line must end it quietly
// before it reaches the window system, while an accepted one goes on to need a display.
TEST_F(QuilletSettingsTest, ProgramEndsSilentlyOnARefusedCommandLine) {
    std::filesystem::create_directories(config_ / "Quillet");
    // Only the caller code is written here, so 555000111 becomes the one code the program accepts.
    test::WriteFile(config_ / "Quillet/quillet.ini", "[General]\ncallercode=555000111\n");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both display variables are removed and xcb is forced, so any attempt to open a window fails
    // instead of finding a display.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Q(config_.Path()));

    // Waits up to ten seconds and returns the exit code with stdout and stderr joined, because a
    // refused run must be silent on both.
    const auto run = [&](const QStringList& arguments) {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(QUILLET_PROGRAM), arguments);
        EXPECT_TRUE(program.waitForFinished(10000));
        return std::make_pair(program.exitCode(),
                              program.readAll() + program.readAllStandardError());
    };
    // Refused lines cover no argument at all, three fields only, a code one off, and the former
    // default code, which no longer matches once the ini file sets its own.
    const QStringList refused[] = {
        {},
        {QStringLiteral("http://127.0.0.1:9/a#Tool#a")},
        {QStringLiteral("http://127.0.0.1:9/a#Tool#a#555000112")},
        {QStringLiteral("http://127.0.0.1:9/a#Tool#a#418203957")},  // the default, now replaced
    };
    for (const QStringList& arguments : refused) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const auto [code, output] = run(arguments);
        // A refused line must give exit code 0 and no output at all.
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(output.isEmpty()) << output.toStdString();
    }
    // Accepted lines go on to need a display, also when they carry what Qt would take for its
    // own options.
    const QStringList accepted[] = {
        {QStringLiteral("http://127.0.0.1:9/a#Tool#a#555000111")},
        {QStringLiteral("http://127.0.0.1:9/a#Tool#a#555000111#"), QStringLiteral("-platform"),
         QStringLiteral("offscreen")},
    };
    for (const QStringList& arguments : accepted) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const auto [code, output] = run(arguments);
        // A zero exit with no output would mean the program ran without a display, for example if
        // "-platform offscreen" had been taken as a Qt option.
        EXPECT_FALSE(code == 0 && output.isEmpty()) << "an accepted command line needs a display";
    }
}

}  // namespace
}  // namespace norla::quillet
