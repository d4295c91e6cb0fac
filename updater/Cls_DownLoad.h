#pragma once
// The downloader: one HTTP(S) transfer to a file in 512-byte chunks on the calling (window)
// thread, raising a progress event after every chunk and letting window events run in between.
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

namespace norla::quillet {

class Cls_DownLoad : public QObject {
    Q_OBJECT
  public:
    // Download states raised through entDLFileStatus.
    enum State {
        kBegin = 1,
        kSessionOpen = 2,
        kAddressOpen = 3,
        kWritingFile = 4,
        kStopped = 5,
        kOver = 6,
        kNoSession = 7,
        kOpenFailed = 8,
        kDataEnded = 9,
    };
    static constexpr std::int64_t kChunkSize = 512;
    // The largest file the updater takes; a larger answer fails like a cut transfer.
    static constexpr std::int64_t kLargestFile = std::int64_t{256} << 20;

    using DayClock = std::function<double()>;
    explicit Cls_DownLoad(QObject* parent = nullptr, DayClock dayClock = nullptr);

    // Downloads sRemoteURL into sLocalFilePath and returns the bytes received. lTimeOut is kept
    // for callers of the old interface and not used.
    std::int64_t DLFile(const QString& sRemoteURL, const QString& sLocalFilePath,
                        std::int64_t lTimeOut);
    // Stops the running download after its next chunk.
    void DLFileStop() { stop_ = true; }

    // Of the latest download: the "Content-Length" (0 when missing) and the bytes written.
    std::int64_t AnnouncedSize() const { return announced_; }
    std::int64_t Received() const { return received_; }
    // The latest download ended with the whole of a success answer written: not stopped, not
    // cut, not past kLargestFile, no write error.
    bool Completed() const { return completed_; }

  signals:
    void entDLFileDowning(const QString& sRemoteURL, qint64 lDownLoaded, qint64 lFilesize,
                          qint64 lSpeed);
    void entDLFileStatus(int TmpState);

  private:
    DayClock dayClock_;
    bool stop_ = false;
    std::int64_t announced_ = 0;
    std::int64_t received_ = 0;
    bool completed_ = false;
};

}  // namespace norla::quillet
