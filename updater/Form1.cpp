/*
 * Builds the fixed-size progress window, starts the download on the first timer tick into a hidden
 * temporary file beside the target, and turns the downloader's events into label updates and a
 * final run. DLFile blocks StartDownload but runs window events, so OnProgress, OnStatus and
 * closeEvent arrive while it is still inside. kOver leads to RunTarget, Report and End; ended_,
 * set once by End, makes every later event a no-op, which matters because a stop still brings
 * kOver after kStopped has ended the window.
 */
#include "updater/Form1.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryFile>
#include <QTimer>

#include "updater/Cls_DownLoad.h"
#include "updater/DownloadMath.h"
#include "updater/Loading.h"
#include "updater/TargetRunner.h"

namespace norla::quillet {
namespace {

// Geometry is given in twips at 15 per pixel: 5640 by 3435 becomes 376 by 229 pixels.
constexpr int kTwipsPerPixel = 15;
constexpr int kStartDelayMs = 2500;
constexpr std::int64_t kUnusedTimeout = 5000;

int Px(int twips) {
    return static_cast<int>(RoundHalfEven(static_cast<double>(twips) / kTwipsPerPixel));
}

QRect TwipsRect(int left, int top, int width, int height) {
    return {Px(left), Px(top), Px(width), Px(height)};
}

QLabel* AddLabel(QWidget* form, const char* name, const QString& text, const QRect& place) {
    auto* label = new QLabel(form);
    label->setTextFormat(Qt::PlainText);  // the host's answers and the caller's name
    label->setText(text);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(place);
    return label;
}

}  // namespace

Form1::Form1(Form1Options options, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      options_(std::move(options)) {
    setObjectName(QStringLiteral("Form1"));
    // The outer size of the original form serves as the client area, so every control fits.
    setFixedSize(Px(5640), Px(3435));

    Label1_ = AddLabel(this, "Label1", QStringLiteral("正在连接升级服务器,请稍后..."),
                       TwipsRect(240, 240, 5175, 255));
    AddLabel(this, "Label2", QStringLiteral("文件大小:"), TwipsRect(240, 720, 975, 255));
    Label5_ = AddLabel(this, "Label5", QStringLiteral("0 MB"), TwipsRect(1095, 720, 1320, 255));
    AddLabel(this, "Label3", QStringLiteral("已经下载:"), TwipsRect(240, 1800, 855, 255));
    Label6_ = AddLabel(this, "Label6", QStringLiteral("0 MB"), TwipsRect(1100, 1800, 1095, 255));
    AddLabel(this, "Label4", QStringLiteral("传输速度:"), TwipsRect(2640, 1800, 855, 255));
    Label7_ = AddLabel(this, "Label7", QStringLiteral("0 Kb/s"), TwipsRect(3495, 1800, 1680, 255));

    Loading_ = new Loading(this);
    Loading_->setObjectName(QStringLiteral("Loading"));
    Loading_->setGeometry(TwipsRect(240, 1130, 5130, 375));

    CommandOK_ = new QPushButton(QStringLiteral("取消"), this);
    CommandOK_->setObjectName(QStringLiteral("CommandOK"));
    CommandOK_->setGeometry(TwipsRect(2160, 2730, 1300, 400));

    // Window load: the downloader and the caption.
    Cdf_ = new Cls_DownLoad(this);
    setWindowTitle(options_.request.displayName);
    connect(Cdf_, &Cls_DownLoad::entDLFileStatus, this, &Form1::OnStatus);
    connect(Cdf_, &Cls_DownLoad::entDLFileDowning, this,
            [this](const QString&, qint64 received, qint64 announced, qint64 speed) {
                OnProgress(received, announced, speed);
            });
    // The cancel button calls the downloader directly; the stop takes effect after the next
    // written chunk.
    connect(CommandOK_, &QPushButton::clicked, Cdf_, &Cls_DownLoad::DLFileStop);

    Timer_ = new QTimer(this);
    Timer_->setObjectName(QStringLiteral("Timer"));
    // StartDownload stops the timer, so the tick fires only once.
    Timer_->setInterval(kStartDelayMs);
    connect(Timer_, &QTimer::timeout, this, &Form1::StartDownload);
    Timer_->start();

    // Without a caller-supplied function, failures show a warning box over this window.
    if (!options_.showMessage) {
        options_.showMessage = [this](const QString& caption, const QString& text) {
            QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, this);
            box.setTextFormat(Qt::PlainText);  // names the caller's display name
            box.exec();
        };
    }
    // Centres the whole frame, title included, on the primary screen's free area.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

Form1::~Form1() = default;

void Form1::StartDownload() {
    Timer_->stop();
    // Guards against a second start, and against a start after the window ended.
    if (downloading_ || ended_)
        return;
    downloading_ = true;
    Loading_->setBaiFB(false);
    Loading_->setZDZHi(100);
    // The installed program stays untouched until the new one is whole and verified; the
    // download goes to a file of its own in the same folder, so that one rename replaces it.
    const QFileInfo target(TargetPath(options_.request.target, options_.updaterDir));
    // The ".XXXXXX" suffix is replaced by random characters; the leading dot keeps it hidden on
    // Unix systems.
    download_ = std::make_unique<QTemporaryFile>(target.absolutePath() + QStringLiteral("/.") +
                                                 target.fileName() + QStringLiteral(".XXXXXX"));
    if (!download_->open()) {
        Report({RunOutcome::kNotWritable, target.absoluteFilePath()});
        End();
        return;
    }
    // Opening created the file and fixed its name; closing lets the downloader's QFile reopen it
    // by that name. The QTemporaryFile object still owns the file and removes it when destroyed.
    download_->close();
    // Returns only when the download is over, by which time RunTarget or End has already run from
    // its events.
    Cdf_->DLFile(options_.request.address, download_->fileName(), kUnusedTimeout);
}

void Form1::closeEvent(QCloseEvent* event) {
    // There is no close box; a close from the window manager does what the cancel button does
    // while it is enabled, and is refused once the file is being written.
    if (downloading_ && !ended_) {
        if (CommandOK_->isEnabled())
            Cdf_->DLFileStop();
        event->ignore();
        return;
    }
    Timer_->stop();
    End();
    event->accept();
}

// kOpenFailed and kDataEnded end nothing here: the kOver that follows them runs RunTarget, which
// gets Completed() to decide on.
void Form1::OnStatus(int state) {
    if (ended_)
        return;
    switch (state) {
        case Cls_DownLoad::kWritingFile:
            // Once writing starts, cancel is disabled, and closeEvent then refuses to close.
            CommandOK_->setEnabled(false);
            break;
        case Cls_DownLoad::kStopped:
        case Cls_DownLoad::kNoSession:
            End();
            break;
        case Cls_DownLoad::kOver:
            RunTarget();
            break;
        default:
            break;
    }
}

void Form1::OnProgress(qint64 received, qint64 announced, qint64 speed) {
    if (ended_)
        return;
    const ProgressView view =
        DescribeProgress(options_.request.displayName, received, announced, speed);
    Label1_->setText(view.status);
    Label5_->setText(view.size);
    Label6_->setText(view.received);
    Label7_->setText(view.speed);
    Loading_->setValue(view.percent);
}

void Form1::RunTarget() {
    // Passes the sizes, the temporary file's name and whether the answer came whole; the file name
    // is empty when no download file exists.
    const RunResult result = RunDownloadedFile(
        {options_.request.target, options_.updaterDir, Cdf_->AnnouncedSize(), Cdf_->Received(),
         options_.publisherKey, download_ ? download_->fileName() : QString(), Cdf_->Completed(),
         options_.settingsFile});
    // Removes the temporary file once RunDownloadedFile is done with it.
    download_.reset();
    Report(result);
    End();
}

// Unlike a silent exit, the user learns why nothing was started.
void Form1::Report(const RunResult& result) {
    if (result.outcome != RunOutcome::kStarted)
        options_.showMessage(windowTitle(), RunFailureText(result, options_.request.target));
}

// Runs once: later calls return, so Ended is raised a single time.
void Form1::End() {
    if (ended_)
        return;
    ended_ = true;
    download_.reset();
    hide();
    emit Ended();
}

}  // namespace norla::quillet
