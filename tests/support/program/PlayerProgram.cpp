/*
 * Runs the player as a child process whose environment points at throwaway folders, and drives it
 * from outside with X tools (xprop, xdotool, xclip, import) run through RunTool. The PlayerProgram
 * constructor prepares the home and config folders. SetEnvironment, UseProfile and SetLauncher
 * must come before Start, because StartEnvironment reads them at start time. After Start,
 * WaitUntilUp watches the log and the window. Keys, ClickAt, Paste and Close then find the main
 * window by the child's pid and act on it, and the destructor kills whatever is still running.
 * Desktop makes sure a window manager exists. DemoProfile runs the demo setup script under a file
 * lock, reads the paths it exports and stops the service it started.
 */
#include "tests/support/program/PlayerProgram.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace norla::test {

namespace fs = std::filesystem;

// A tool that times out, fails to start or prints nothing all return an empty string; the exit
// code is not looked at.
QString RunTool(const QString& program, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(3000);
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

Desktop::Desktop() {
    // A running window manager announces itself on the root window; in that case manager_ is never
    // started, and the destructor leaves it alone.
    if (RunTool(u"xprop"_s, {u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s}).contains(u"window id"_s))
        return;
    manager_.start(u"openbox"_s, {});
    manager_.waitForStarted();
    // Up once it has announced itself on the root window.
    (void)QTest::qWaitFor(
        [] {
            return RunTool(u"xprop"_s, {u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s})
                .contains(u"window id"_s);
        },
        10000);
}

Desktop::~Desktop() {
    if (manager_.state() != QProcess::NotRunning) {
        manager_.terminate();
        manager_.waitForFinished(3000);
    }
}

// The path members start at the TempDirs and UseProfile may replace them later; runtime_ is always
// used.
PlayerProgram::PlayerProgram()
    : homePath_(home_.Path()),
      configPath_(config_.Path()),
      logPath_(home_ / "log.txt"),
      environment_(QProcessEnvironment::systemEnvironment()) {
    fs::create_directories(home_ / "codecs");
    fs::create_directories(config_ / "Norla");
    WriteFile(home_ / "codecs/mediaplayer.ax", "not a module");
    WriteSettings();
}

PlayerProgram::~PlayerProgram() {
    // A test that failed half-way must not leave the player running into the next one.
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

void PlayerProgram::WriteSettings(const std::string& extra) {
    // Each call rewrites the whole file. Extra lines go after the fixed ones, and the file is
    // written to whatever configPath_ holds now.
    WriteFile(configPath_ / "Norla/settings.reg",
              "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Norla]\n"
              "\"updateurl\"=\"http://127.0.0.1:9\"\n"
              "\"mobileurl\"=\"http://127.0.0.1:9\"\n" +
                  extra);
}

void PlayerProgram::UseProfile(const fs::path& home, const fs::path& config, const fs::path& log) {
    // Only the paths change here; nothing is created. Later WriteSettings and Start calls use the
    // new folders.
    homePath_ = home;
    configPath_ = config;
    logPath_ = log;
}

void PlayerProgram::SetEnvironment(const QString& name, const QString& value) {
    environment_.insert(name, value);
}

QProcessEnvironment PlayerProgram::StartEnvironment(const QString& autoplay) const {
    // environment_ began as a copy of the test's own environment, so the player inherits it, plus
    // any SetEnvironment additions.
    QProcessEnvironment environment = environment_;
    environment.insert(u"NORLA_HOME"_s, QString::fromStdString(homePath_.string()));
    environment.insert(u"XDG_CONFIG_HOME"_s, QString::fromStdString(configPath_.string()));
    // Its own one-player socket: players of other tests run at the same time.
    environment.insert(u"XDG_RUNTIME_DIR"_s, QString::fromStdString(runtime_.Path().string()));
    environment.insert(u"NORLA_LOG"_s, QString::fromStdString(logPath_.string()));
    environment.insert(u"QTWEBENGINE_DISABLE_SANDBOX"_s, u"1"_s);
    // Sets xcb only when neither the test's environment nor SetEnvironment chose a platform.
    if (!environment_.contains(u"QT_QPA_PLATFORM"_s))
        environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    // Qt's default scene backend, as on a desktop, unless a test asks for another.
    if (!environment_.contains(u"QT_QUICK_BACKEND"_s))
        environment.remove(u"QT_QUICK_BACKEND"_s);
    // An empty autoplay removes any inherited NORLA_AUTOPLAY, so an outside value cannot start
    // playback.
    if (autoplay.isEmpty())
        environment.remove(u"NORLA_AUTOPLAY"_s);
    else
        environment.insert(u"NORLA_AUTOPLAY"_s, autoplay);
    return environment;
}

bool PlayerProgram::Start(const QString& autoplay, const QStringList& arguments) {
    // Removing the old log makes LogShows see only this run's lines; otherwise WaitUntilUp could
    // match a line left by an earlier start.
    fs::remove(logPath_);
    process_.setProcessEnvironment(StartEnvironment(autoplay));
    process_.setProcessChannelMode(errorChannel_);
    if (launcher_.isEmpty())
        process_.start(QStringLiteral(NORLA_PROGRAM), arguments);
    else
        process_.start(launcher_,
                       launcherArguments_ + QStringList{QStringLiteral(NORLA_PROGRAM)} + arguments);
    return process_.waitForStarted();
}

int PlayerProgram::StartAgain(const QStringList& arguments, int timeoutMs) {
    QProcess again;
    // Uses the same runtime folder and profile as the running player, with no autoplay; its output
    // goes straight to the test's output.
    again.setProcessEnvironment(StartEnvironment({}));
    again.setWorkingDirectory(process_.workingDirectory());
    again.setProcessChannelMode(QProcess::ForwardedChannels);
    again.start(QStringLiteral(NORLA_PROGRAM), arguments);
    if (!again.waitForFinished(timeoutMs)) {
        again.kill();
        again.waitForFinished(5000);
        return -1;
    }
    // A crash, like a timeout, gives -1.
    return again.exitStatus() == QProcess::NormalExit ? again.exitCode() : -1;
}

bool PlayerProgram::WaitUntilUp(int timeoutMs) {
    // Only this log wait uses timeoutMs; the window waits after it are fixed at 30 and 5 seconds.
    if (!LogShows("engine: SetConfig 404", timeoutMs))
        return false;
    if (!QTest::qWaitFor([&] { return !MainWindow().isEmpty(); }, 30000))
        return false;
    // Settled once the window manager has placed it and given it the focus (asked for, when a
    // window of an earlier test kept it).
    const auto active = [&] {
        const QString window = MainWindow();
        return !window.isEmpty() && RunTool(u"xdotool"_s, {u"getactivewindow"_s}) == window;
    };
    if (QTest::qWaitFor(active, 5000))
        return true;
    // If the focus did not arrive by itself, asks for it once and checks once more.
    RunTool(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, MainWindow()}, 10000);
    return active();
}

QString PlayerProgram::MainWindow() const {
    // By process too: two tests may run players on one display at the same time.
    if (process_.state() == QProcess::NotRunning)
        return {};
    return RunTool(u"xdotool"_s, {u"search"_s, u"--all"_s, u"--onlyvisible"_s, u"--pid"_s,
                                  QString::number(process_.processId()), u"--name"_s, u"^Norla$"_s})
        .split(u'\n')
        .first();
}

QRect PlayerProgram::MainWindowGeometry(int timeoutMs) const {
    // Asked again: while the toolkit remakes a native window the search may briefly find none.
    QRect place;
    const bool shown = QTest::qWaitFor(
        [&] {
            const QString window = MainWindow();
            if (window.isEmpty())
                return false;
            // --shell prints lines such as WIDTH=800; the text before the first '=' is the name
            // and the rest is the value, so that line sets width to 800. Any other lines are
            // ignored.
            int x = 0, y = 0, width = 0, height = 0;
            const QString shell =
                RunTool(u"xdotool"_s, {u"getwindowgeometry"_s, u"--shell"_s, window});
            for (const QString& line : shell.split(u'\n')) {
                const QString name = line.section(u'=', 0, 0);
                const int value = line.section(u'=', 1).toInt();
                if (name == u"X"_s)
                    x = value;
                else if (name == u"Y"_s)
                    y = value;
                else if (name == u"WIDTH"_s)
                    width = value;
                else if (name == u"HEIGHT"_s)
                    height = value;
            }
            place = QRect(x, y, width, height);
            // An empty rectangle, for example when the window has just vanished, counts as not
            // shown, and the query is repeated.
            return !place.isEmpty();
        },
        timeoutMs);
    return shown ? place : QRect();
}

QString PlayerProgram::ShownMainWindow() const {
    QString window;
    // The assignment inside the lambda keeps the last search result, which is empty after 5
    // seconds without a window.
    static_cast<void>(QTest::qWaitFor([&] { return !(window = MainWindow()).isEmpty(); }, 5000));
    return window;
}

void PlayerProgram::Keys(const QString& keys) {
    const QString window = ShownMainWindow();
    // The key is sent even when no window is found, so it goes to whatever has the focus.
    if (!window.isEmpty())
        RunTool(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, window}, 10000);
    RunTool(u"xdotool"_s, {u"key"_s, u"--clearmodifiers"_s, keys});
}

bool PlayerProgram::Paste(const QByteArray& text, const std::string& expected) {
    const QStringList selection{u"-selection"_s, u"clipboard"_s};
    QProcess clipboard;
    bool taken = false;
    // Presses up to four times. xclip is restarted only after it has exited, for example when its
    // loops are used up or another process took the clipboard.
    for (int attempt = 0; attempt < 4 && !taken; ++attempt) {
        if (clipboard.state() == QProcess::NotRunning) {
            // With -loops 5, xclip serves five paste requests and then exits; the check below uses
            // one of them.
            clipboard.start(u"xclip"_s, selection + QStringList{u"-loops"_s, u"5"_s});
            clipboard.write(text);
            clipboard.closeWriteChannel();
            // Offered once xclip holds the clipboard (this look takes one of its loops).
            (void)QTest::qWaitFor(
                [&] {
                    // The text is compared trimmed, because RunTool trims what xclip prints.
                    return RunTool(u"xclip"_s, QStringList{u"-o"_s} + selection, 3000) ==
                           QString::fromUtf8(text).trimmed();
                },
                5000);
        }
        Keys(u"ctrl+v"_s);
        taken = LogShows(expected, 5000);
    }
    // xclip is stopped on every exit path, so it cannot hold the clipboard after this call.
    clipboard.kill();
    clipboard.waitForFinished();
    return taken;
}

void PlayerProgram::ClickAt(int x, int y) {
    const QString window = ShownMainWindow();
    if (window.isEmpty())
        return;
    RunTool(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, window}, 10000);
    // No "--sync": it waits for a movement that never comes when the pointer is there already.
    RunTool(u"xdotool"_s, {u"mousemove"_s, u"--window"_s, window, QString::number(x),
                           QString::number(y), u"click"_s, u"1"_s});
}

bool PlayerProgram::Close(int timeoutMs) {
    // A loaded display may drop a key sent while focus is still moving; ask again until the
    // program ends or the time is up.
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (process_.state() == QProcess::NotRunning)
            return true;
        Keys(u"alt+F4"_s);
        // Each press waits at most 8 seconds, or the remaining time if that is shorter; with the
        // default 30 seconds, that allows about four presses.
        if (process_.waitForFinished(std::min<qint64>(8000, deadline.remainingTime())))
            return true;
    }
    return process_.state() == QProcess::NotRunning;
}

fs::path PlayerProgram::Screenshot(const std::string& name) const {
    // The file lands in the current working directory, not in the test's temporary folders.
    const fs::path shot = fs::current_path() / name;
    RunTool(u"import"_s, {u"-window"_s, u"root"_s, QString::fromStdString(shot.string())});
    return shot;
}

std::string PlayerProgram::Log() const {
    return ReadFile(logPath_);
}

bool PlayerProgram::LogShows(const std::string& text, int timeoutMs) {
    // Rereads the whole log on every poll.
    return QTest::qWaitFor([&] { return Log().find(text) != std::string::npos; }, timeoutMs);
}

DemoProfile::DemoProfile() {
    // The service's media are made once per build folder; the lock keeps two tests that start
    // at the same time from making them twice.
    const fs::path build = fs::path(NORLA_PROGRAM).parent_path().parent_path();
    const fs::path data = build / "demo-data";
    fs::create_directories(data);
    QProcess setup;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"NORLA_BUILD_DIR"_s, QString::fromStdString(build.string()));
    environment.insert(u"NORLA_DEMO_DATA"_s, QString::fromStdString(data.string()));
    setup.setProcessEnvironment(environment);
    // flock holds the lock file while the script runs, so a second setup waits and then finds the
    // media already made.
    setup.start(u"flock"_s, {QString::fromStdString((build / "demo-data.lock").string()),
                             QStringLiteral(NORLA_SOURCE_DIR "/scripts/demo"), u"--profile-only"_s,
                             QString::fromStdString(folder_.Path().string())});
    // The setup may take up to 5 minutes.
    const bool ended = setup.waitForFinished(300000);
    // Both streams are joined into one string, for Output().
    output_ =
        setup.readAllStandardOutput().toStdString() + setup.readAllStandardError().toStdString();
    std::string base;
    for (const QString& line : QString::fromStdString(output_).split(u'\n')) {
        if (!line.startsWith(u"export "_s))
            continue;
        // A line "export NAME='value'" gives the name after the 7 characters of "export " and the
        // value after the first '='. One pair of surrounding single quotes is stripped from the
        // value.
        const QString name = line.mid(7).section(u'=', 0, 0);
        QString value = line.section(u'=', 1);
        if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\''))
            value = value.mid(1, value.size() - 2);
        if (name == u"NORLA_HOME"_s)
            home_ = value.toStdString();
        else if (name == u"XDG_CONFIG_HOME"_s)
            config_ = value.toStdString();
        else if (name == u"NORLA_LOG"_s)
            log_ = value.toStdString();
        else if (name == u"NORLA_DEMO_SERVICE"_s)
            base = value.toStdString();
        else if (name == u"NORLA_DEMO_SERVICE_PID"_s)
            servicePid_ = value.toLongLong();
    }
    // Ready() depends only on base_, so a failed exit, any of the three missing paths or a missing
    // NORLA_DEMO_SERVICE line all leave the profile not ready. servicePid_ is kept anyway, so the
    // destructor can still stop the service.
    if (ended && setup.exitCode() == 0 && !home_.empty() && !config_.empty() && !log_.empty())
        base_ = base;
}

void DemoProfile::ApplyTo(PlayerProgram& player) const {
    player.UseProfile(home_, config_, log_);
    player.SetEnvironment(u"NORLA_DEMO_SERVICE"_s, QString::fromStdString(base_));
}

DemoProfile::~DemoProfile() {
    if (servicePid_ > 0) {
        // The service is not a QProcess child, so it is stopped by pid with the kill command.
        RunTool(u"kill"_s, {QString::number(servicePid_)}, 5000);
        // Not our child: wait until it is gone so its port and files are free.
        (void)QTest::qWaitFor([&] { return !fs::exists("/proc/" + std::to_string(servicePid_)); },
                              5000);
    }
}

}  // namespace norla::test
