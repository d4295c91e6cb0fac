#pragma once
// The progress window: waits 2.5 s, downloads the target beside it, puts it in the target's place
// once it is whole and verified, then runs it and ends.
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "updater/CommandLine.h"
#include "updater/TargetRunner.h"

class QLabel;
class QPushButton;
class QTemporaryFile;
class QTimer;

namespace norla::quillet {

class Cls_DownLoad;
class Loading;

struct Form1Options {
    UpdateRequest request;
    QString publisherKey;
    QString updaterDir;
    // Shows a modal message (caption, text); tests record it instead.
    std::function<void(const QString&, const QString&)> showMessage;
    // Where the installed programs' versions are kept; empty: none kept.
    QString settingsFile;
};

class Form1 : public QWidget {
    Q_OBJECT
  public:
    explicit Form1(Form1Options options, QWidget* parent = nullptr);
    ~Form1() override;

    Cls_DownLoad& Cdf() { return *Cdf_; }

  public slots:
    // The first timer tick.
    void StartDownload();

  signals:
    // The updater's work is over; the program ends.
    void Ended();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void OnStatus(int state);
    void OnProgress(qint64 received, qint64 announced, qint64 speed);
    void RunTarget();
    void Report(const RunResult& result);
    void End();

    Form1Options options_;
    QLabel* Label1_;
    QLabel* Label5_;
    QLabel* Label6_;
    QLabel* Label7_;
    Loading* Loading_;
    QPushButton* CommandOK_;
    QTimer* Timer_;
    Cls_DownLoad* Cdf_;
    std::unique_ptr<QTemporaryFile> download_;  // removed when the updater is done with it
    bool downloading_ = false;
    bool ended_ = false;
};

}  // namespace norla::quillet
