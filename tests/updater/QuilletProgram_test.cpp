// The real updater program against an update host that answers garbage: the user is told, the
// updater ends, and the installed program stays as it was with nothing left beside it. (A host
// that is down or cuts the file short takes the same road; Form1Test shows each.)
#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/CodeSignature.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/program/PlayerProgram.h"
#include "tests/updater/UpdaterFixtures.h"

using namespace Qt::StringLiterals;

namespace norla::quillet {
namespace {

namespace fs = std::filesystem;
using test::Q;
using test::RunTool;

constexpr char kCallerCode[] = "555000111";

// The updater's visible windows: its own, and a message box over it.
QStringList Windows(const QProcess& program) {
    const QString found = RunTool(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--pid"_s,
                                                 QString::number(program.processId())});
    return found.isEmpty() ? QStringList() : found.split(u'\n');
}

// Presses a key on the focused window (the box, which takes the focus from the updater's own)
// until the program ends; asked again when a busy display drops one.
bool AnswerUntilEnded(QProcess& program, const QString& key) {
    return QTest::qWaitFor(
        [&] {
            RunTool(u"xdotool"_s, {u"key"_s, u"--clearmodifiers"_s, key});
            return program.waitForFinished(2000);
        },
        30000);
}

TEST(QuilletProgramTest, GarbageFromTheHostIsToldAndLeavesTheInstalledProgram) {
    test::Desktop desktop;
    const auto keys = GenerateSigningKeyPair();
    ASSERT_TRUE(keys);
    test::TempDir config;
    test::TempDir folder;
    const fs::path marker = folder / "marker";
    const std::string program =
        SignPayload(test::MarkerProgram(marker) + std::string(4000, '#') + "\n",
                    {SignedKind::Update, "app.run", "1"}, keys->privateKeyHex)
            .value_or("");
    fs::create_directories(config / "Quillet");
    test::WriteFile(config / "Quillet/quillet.ini",
                    "[General]\ncallercode=" + std::string(kCallerCode) +
                        "\npublisherkey=" + keys->publicKeyHex + "\n");

    test::FixtureServer host;
    host.Reply("/garbage", std::string(program.size(), '\x5a'), "application/octet-stream");
    const fs::path target = folder / "app.run";
    test::WriteFile(target, "old program");
    QProcess updater;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_CONFIG_HOME"_s, Q(config.Path()));
    updater.setProcessEnvironment(environment);
    updater.start(QStringLiteral(QUILLET_PROGRAM),
                  {Q(host.Url("/garbage") + "#Tool#" + target.string() + "#" + kCallerCode)});
    ASSERT_TRUE(updater.waitForStarted());

    // The box stands over the updater's window until answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Windows(updater).size() >= 2; }, 30000))
        << "no message box; windows: " << Windows(updater).join(u' ').toStdString()
        << " running: " << (updater.state() == QProcess::Running);
    EXPECT_TRUE(AnswerUntilEnded(updater, u"Return"_s));
    if (updater.state() != QProcess::NotRunning) {
        updater.kill();
        updater.waitForFinished(5000);
    }
    EXPECT_EQ(updater.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(updater.exitCode(), 0);
    EXPECT_EQ(test::ReadFile(target), "old program");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"app.run"});
    EXPECT_FALSE(fs::exists(marker));
}

}  // namespace
}  // namespace norla::quillet
