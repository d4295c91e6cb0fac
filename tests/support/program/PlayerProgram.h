// Runs the real player program under the test display and drives it from outside, the way a
// user would: keys, clicks, the window manager's close, screenshots, and its diagnostics log.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace norla::test {

// Runs a helper program to its end; its standard output, trimmed (empty on failure).
QString RunTool(const QString& program, const QStringList& arguments, int timeoutMs = 30000);

// A window manager lets the window take focus and be closed as on a desktop; one is started
// when the display has none.
class Desktop {
  public:
    Desktop();
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

  private:
    QProcess manager_;
};

class PlayerProgram {
  public:
    // A fresh home (with an empty codecs folder and a module file that is not one, so no module
    // loads and no error box shows) and a fresh config folder.
    PlayerProgram();
    ~PlayerProgram();
    PlayerProgram(const PlayerProgram&) = delete;
    PlayerProgram& operator=(const PlayerProgram&) = delete;

    // The settings file: loopback update host and list page (a closed port) plus extra lines
    // ("\"name\"=\"value\"\n").
    void WriteSettings(const std::string& extra = {});
    // An extra environment variable for the next Start (QT_QPA_PLATFORM too).
    void SetEnvironment(const QString& name, const QString& value);
    // Starts the program through `launcher`: its arguments, then the program and the program's
    // own. The launcher ends by exec'ing the program, so the process is still the player's.
    void SetLauncher(const QString& launcher, const QStringList& arguments) {
        launcher_ = launcher;
        launcherArguments_ = arguments;
    }
    // Keeps the program's standard error for Process().readAllStandardError() instead of
    // passing it on to the test's own.
    void CaptureErrors() { errorChannel_ = QProcess::SeparateChannels; }

    // Starts the program with its command line; autoplay, when given, is played once the
    // player is up.
    bool Start(const QString& autoplay = {}, const QStringList& arguments = {});
    // Starts the program once more, as a user would while this one runs, and waits for it to
    // end: its exit code, -1 when it did not end in time or crashed.
    int StartAgain(const QStringList& arguments, int timeoutMs = 30000);
    // Waits until the start-up tasks ran and the main window is visible and has the focus.
    bool WaitUntilUp(int timeoutMs = 60000);

    // The visible main window's X id, empty when there is none.
    QString MainWindow() const;
    // The main window's place on the display; empty when none shows within the time.
    QRect MainWindowGeometry(int timeoutMs = 10000) const;
    void Keys(const QString& keys);
    // Puts `text` on the clipboard and presses Ctrl+V until the log shows `expected`; true when
    // it did. Pressed again only when a busy display dropped the press; xclip ends when a test in
    // another process takes the shared clipboard, and then offers the text again.
    bool Paste(const QByteArray& text, const std::string& expected);
    // A left click at a point inside the main window.
    void ClickAt(int x, int y);
    // Closes the window as a user does (Alt+F4 through the window manager, asked again when a
    // busy display drops the first), waits for the program to end; true when it ended.
    bool Close(int timeoutMs = 30000);
    // A screenshot of the whole display, kept in the test's working folder.
    std::filesystem::path Screenshot(const std::string& name) const;

    std::string Log() const;
    bool LogShows(const std::string& text, int timeoutMs);

    // Runs with a profile made elsewhere (a demo profile) instead of the fresh folders.
    void UseProfile(const std::filesystem::path& home, const std::filesystem::path& config,
                    const std::filesystem::path& log);

    const std::filesystem::path& Home() const { return homePath_; }
    const std::filesystem::path& Config() const { return configPath_; }
    QProcess& Process() { return process_; }

  private:
    // The main window, waiting a little for it: a native window being remade is briefly unseen.
    QString ShownMainWindow() const;
    QProcessEnvironment StartEnvironment(const QString& autoplay) const;
    TempDir home_;
    TempDir runtime_;
    TempDir config_;
    std::filesystem::path homePath_;
    std::filesystem::path configPath_;
    std::filesystem::path logPath_;
    QProcessEnvironment environment_;
    QProcess::ProcessChannelMode errorChannel_ = QProcess::ForwardedErrorChannel;
    QString launcher_;
    QStringList launcherArguments_;
    QProcess process_;
};

// The demo service with a throwaway player profile pointing at it (scripts/demo --profile-only):
// publisher key, settings naming the service for every outside host, and a tv.txt with one
// channel of every address kind. The service runs until this object goes.
class DemoProfile {
  public:
    DemoProfile();
    ~DemoProfile();
    DemoProfile(const DemoProfile&) = delete;
    DemoProfile& operator=(const DemoProfile&) = delete;

    bool Ready() const { return !base_.empty(); }
    // What the set-up printed, for a failure message.
    const std::string& Output() const { return output_; }
    // "http://127.0.0.1:PORT".
    const std::string& Base() const { return base_; }
    const std::filesystem::path& Home() const { return home_; }
    const std::filesystem::path& Config() const { return config_; }
    const std::filesystem::path& LogFile() const { return log_; }
    // The profile's folders, and the service address the reference parse module asks.
    void ApplyTo(PlayerProgram& player) const;

  private:
    TempDir folder_;
    std::string output_;
    std::string base_;
    std::filesystem::path home_;
    std::filesystem::path config_;
    std::filesystem::path log_;
    qint64 servicePid_ = 0;
};

}  // namespace norla::test
