/*
 * Downloads one HTTP(S) answer into a file on the calling thread, through libcurl's multi
 * interface so that window events keep running. Transfer owns the curl handles; its callbacks only
 * note whether a success header block arrived and append body bytes to a buffer. DLFile first
 * loops Perform/Wait until the answer opens or the transfer ends, then drains the buffer 512 bytes
 * at a time into the file, raising a progress event per chunk. Perform clears that buffer, so it
 * may only run once every buffered byte was taken. Every call raises kBegin first and kOver last,
 * whatever fails in between.
 */
#include "updater/Cls_DownLoad.h"

#include <curl/curl.h>

#include <QCoreApplication>
#include <QFile>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "updater/DownloadMath.h"

namespace norla::quillet {
namespace {

constexpr char kAgent[] = "Quillet/1.0";
constexpr int kPollMilliseconds = 10;  // longest wait for the network before window events run
// A slow line may take long, but a host that trickles a few bytes cannot hold the update open.
constexpr long kMinimumSpeed = 1024;  // bytes per second
// With kMinimumSpeed, libcurl aborts a transfer whose speed stays under 1024 bytes per second for
// 30 seconds in a row.
constexpr long kSpeedWindowSeconds = 30;

// The deleters let unique_ptr release each handle with its own libcurl cleanup call, so every
// early return frees what was made.
struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Multi = std::unique_ptr<CURLM, MultiDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// One transfer driven through the multi interface, so that the window thread only ever waits
// for the network a few milliseconds at a time. Callbacks only store; the download loop raises
// the events, outside of libcurl.
class Transfer {
  public:
    // The global init runs once per process. Either handle may come back null, which SessionOpen
    // reports before anything else touches them.
    Transfer() {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi_.reset(curl_multi_init());
        easy_.reset(curl_easy_init());
    }
    // Detaches the easy handle before the members go, easy_ then multi_, the reverse of their
    // declaration.
    ~Transfer() { CloseAddress(); }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    bool SessionOpen() const { return multi_ && easy_; }

    bool OpenAddress(const QString& url) {
        const QByteArray address = url.toUtf8();
        for (const char* header : {"Cache-Control: no-cache", "Pragma: no-cache"}) {
            // On the first pass headers_ is null and a one-element list comes back; later passes
            // return the same head. On failure the old list stays owned by headers_.
            curl_slist* grown = curl_slist_append(headers_.get(), header);
            if (grown == nullptr)
                return false;
            (void)headers_.release();  // the list's head, now owned through `grown`
            // The head was released first because resetting a unique_ptr to the pointer it already
            // holds would free the list it is taking.
            headers_.reset(grown);
        }
        CURL* easy = easy_.get();
        const bool configured =
            curl_easy_setopt(easy, CURLOPT_URL, address.constData()) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
            // A download begun on https never continues in the clear.
            curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR,
                             url.startsWith(QLatin1String("https:"), Qt::CaseInsensitive)
                                 ? "https"
                                 : "http,https") == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_USERAGENT, kAgent) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers_.get()) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            // The system library gave up on silent peers after about a minute; so do we.
            curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 30L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, kMinimumSpeed) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kSpeedWindowSeconds) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                             static_cast<curl_off_t>(Cls_DownLoad::kLargestFile)) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_HEADERDATA, this) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, this) == CURLE_OK;
        // added_ is set only once the easy handle is attached, so CloseAddress removes only what
        // was added.
        if (!configured || curl_multi_add_handle(multi_.get(), easy) != CURLM_OK)
            return false;
        added_ = true;
        return true;
    }

    // Safe to repeat: a second call finds added_ false.
    void CloseAddress() {
        if (added_)
            curl_multi_remove_handle(multi_.get(), easy_.get());
        added_ = false;
    }

    // After this SessionOpen is false; the handles must not be used again.
    void CloseSession() {
        CloseAddress();
        easy_.reset();
        multi_.reset();
    }

    // Moves the transfer on without blocking. Only called once every pending byte was taken.
    void Perform() {
        // Clearing invalidates every view an earlier Take returned.
        body_.clear();
        taken_ = 0;
        int running = 0;
        // A multi error counts as finished without whole_, so Whole stays false.
        if (curl_multi_perform(multi_.get(), &running) != CURLM_OK) {
            finished_ = true;
            return;
        }
        int queued = 0;
        // Only one easy handle is attached, so a DONE message is its end. FAILONERROR turns a
        // status of 400 or more into an error result, as does a write callback refusal.
        while (CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
            if (message->msg == CURLMSG_DONE) {
                finished_ = true;
                whole_ = message->data.result == CURLE_OK;
            }
        }
    }

    // Waits for network activity, at most a few milliseconds.
    void Wait() { curl_multi_poll(multi_.get(), nullptr, 0, kPollMilliseconds, nullptr); }

    // The answer's headers arrived with a success status.
    bool Opened() const { return opened_; }
    bool Finished() const { return finished_; }
    // Finished with every byte of the answer received.
    bool Whole() const { return finished_ && whole_; }

    // libcurl reports -1 when no Content-Length came; that becomes 0, and PercentDone then shows
    // 0.
    std::int64_t ContentLength() const {
        curl_off_t length = -1;
        if (curl_easy_getinfo(easy_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) !=
                CURLE_OK ||
            length < 0) {
            return 0;
        }
        return static_cast<std::int64_t>(length);
    }

    bool HasData() const { return taken_ < body_.size(); }

    // Up to `limit` received bytes, removed from what is pending; valid until Perform.
    std::string_view Take(std::size_t limit) {
        // substr clamps to what is left: 1300 buffered bytes with limit 512 give 512, 512, 276,
        // then HasData is false.
        const std::string_view piece = std::string_view(body_).substr(taken_, limit);
        taken_ += piece.size();
        return piece;
    }

  private:
    // libcurl calls this once per header line; a blank line ends a block, including a redirect's,
    // so the status is read there. Returning the full length keeps the transfer going.
    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const std::string_view line(data, size * count);
        if (line == "\r\n" || line == "\n") {
            long status = 0;
            curl_easy_getinfo(self->easy_.get(), CURLINFO_RESPONSE_CODE, &status);
            // A redirect's headers end too; only the final answer opens the address.
            if (status >= 200 && status < 300)
                self->opened_ = true;
        }
        return size * count;
    }

    // Bytes before a success header block are dropped, yet reported as handled so libcurl does not
    // abort.
    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const std::size_t length = size * count;
        if (!self->opened_)
            return length;
        // Also for an answer that announced no length.
        self->total_ += length;
        // Counting here catches answers without a length, which MAXFILESIZE cannot refuse in
        // advance: past 268,435,456 bytes the refusal ends the transfer with an error and Whole is
        // false.
        if (self->total_ > static_cast<std::uint64_t>(Cls_DownLoad::kLargestFile))
            return CURL_WRITEFUNC_ERROR;
        self->body_.append(data, length);
        return length;
    }

    Multi multi_;
    Easy easy_;
    HeaderList headers_;
    // added_: the easy handle is in the multi; opened_: a 2xx header block ended;
    // finished_/whole_: the transfer ended, and ended without error.
    bool added_ = false;
    bool opened_ = false;
    bool finished_ = false;
    bool whole_ = false;
    std::uint64_t total_ = 0;
    // body_ holds the bytes of the latest Perform; taken_ is how far Take has consumed them.
    std::string body_;
    std::size_t taken_ = 0;
};

}  // namespace

// A null clock falls back to the local time of day; tests pass their own.
Cls_DownLoad::Cls_DownLoad(QObject* parent, DayClock dayClock)
    : QObject(parent), dayClock_(dayClock ? std::move(dayClock) : DayClock(&DayClockSeconds)) {}

// The counters reset first, so AnnouncedSize, Received and Completed always describe the latest
// call, even a failed one.
std::int64_t Cls_DownLoad::DLFile(const QString& sRemoteURL, const QString& sLocalFilePath,
                                  std::int64_t /*lTimeOut*/) {
    announced_ = 0;
    received_ = 0;
    completed_ = false;
    emit entDLFileStatus(kBegin);
    Transfer transfer;
    if (!transfer.SessionOpen()) {
        emit entDLFileStatus(kNoSession);
        return 0;
    }
    emit entDLFileStatus(kSessionOpen);

    const bool opening = transfer.OpenAddress(sRemoteURL);
    // Waits for the answer: ends on a 2xx header block, or on a finish such as a refused
    // connection or an error status.
    while (opening && !transfer.Opened() && !transfer.Finished()) {
        transfer.Perform();
        // Breaks before Wait so a ready answer does not sleep up to 10 ms.
        if (transfer.Opened() || transfer.Finished())
            break;
        transfer.Wait();
        QCoreApplication::processEvents();
    }
    // On failure the body loop is skipped: kOpenFailed, then straight to kOver with received_ 0.
    if (!opening || !transfer.Opened()) {
        emit entDLFileStatus(kOpenFailed);
    } else {
        emit entDLFileStatus(kAddressOpen);
        announced_ = transfer.ContentLength();
        // Speed is measured from this whole second.
        const std::int64_t startSecond = RoundHalfEven(dayClock_());
        emit entDLFileStatus(kWritingFile);

        QFile file(sLocalFilePath);
        // kDataEnded also stands for a file that would not open or a short write; in both
        // completed_ stays false.
        int state = kDataEnded;
        const bool writing = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        while (writing) {
            if (!transfer.HasData()) {
                // Drained and finished: only now does Whole decide completed_.
                if (transfer.Finished()) {
                    completed_ = transfer.Whole();
                    break;
                }
                // Reached only with the buffer empty, so no chunk view is still in use.
                transfer.Perform();
                // Sleeps only when this Perform brought nothing new.
                if (!transfer.HasData() && !transfer.Finished()) {
                    transfer.Wait();
                    QCoreApplication::processEvents();
                }
                continue;
            }
            const std::string_view chunk = transfer.Take(kChunkSize);
            const auto size = static_cast<qint64>(chunk.size());
            // A short write ends the loop with kDataEnded and completed_ false.
            if (file.write(chunk.data(), size) != size)
                break;
            received_ += size;
            emit entDLFileDowning(sRemoteURL, received_, announced_,
                                  TransferSpeed(received_, startSecond, dayClock_()));
            // Checked after each written chunk; a stop asked for while opening takes effect after
            // the first chunk. Clearing it keeps the next DLFile from stopping at once.
            if (stop_) {
                stop_ = false;
                state = kStopped;
                break;
            }
            QCoreApplication::processEvents();
        }
        // The closing state is raised before the file is closed.
        emit entDLFileStatus(state);
        file.close();
        transfer.CloseAddress();
    }
    // Both ends of the outcome path meet here, so kOver follows every kBegin.
    transfer.CloseSession();
    emit entDLFileStatus(kOver);
    return received_;
}

}  // namespace norla::quillet
