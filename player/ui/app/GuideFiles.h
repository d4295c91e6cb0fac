#pragma once
// The programme guide on the window's side: after each local page is built, the guides it names
// are read for its channels on a worker under the worker wait (the kept copies at once, then the
// copies older than 12 hours fetched anew; all of them on "刷新(&R)"), and the page, the status
// line and the properties view are given what is on.
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "player/guide/GuideBoard.h"

namespace norla {

class ChannelPages;
struct RunPaths;

struct GuideParts {
    QObject& context;  // reads start from its event loop and end with it
    ChannelPages& pages;
    const RunPaths& paths;
};

class GuideFiles {
  public:
    using Clock = std::function<int64_t()>;  // seconds since the epoch

    // Hands the channel pages their guide lines and refresh; `clock` empty: the system's.
    explicit GuideFiles(GuideParts parts, Clock clock = {});
    ~GuideFiles();
    GuideFiles(const GuideFiles&) = delete;
    GuideFiles& operator=(const GuideFiles&) = delete;

    // Called when what is on may have changed on the channel the status line asked about.
    void SetProgrammeChanged(std::function<void()> changed) { changed_ = std::move(changed); }
    // The programme on now on the channel of that name (GBK), empty when unknown; wakes the
    // changed handler at its end.
    std::string ProgrammeNow(std::string_view name);
    // The properties view's now and next lines for that channel.
    std::string NowAndNext(std::string_view name) const;

    // A page finished loading: a guide read while it loaded reaches it now.
    void PageLoaded();

    const GuideBoard& Board() const { return board_; }
    // Reads done since the start (for tests waiting for one).
    int Reads() const { return reads_; }

    // The player closes: a read under way is abandoned and none starts.
    void Stop();

  private:
    std::string PageAddition();
    void Update(bool fetchAll);
    void Read(bool fetchAll);
    void Show();
    void ArmPush(int64_t dataEnds);
    // Removes the kept copies the page names no more, and the oldest past the size cap.
    void PruneCopies();

    GuideParts parts_;
    Clock clock_;
    std::function<void()> changed_;
    GuideBoard board_;
    std::vector<std::string> readFor_;  // the addresses of the guide taken last
    std::stop_source stop_;
    bool reading_ = false;
    bool again_ = false;       // a read was asked for while one ran
    bool againFetch_ = false;  // ... and it fetches every copy
    int reads_ = 0;
    QTimer push_;       // fresh data for the page before it runs out
    QTimer programme_;  // the end of the programme the status line shows
};

}  // namespace norla
