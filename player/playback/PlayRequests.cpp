/*
 * Tracks the newest play request by a generation counter, plus a stop source that older requests'
 * waits listen to.
 */
#include "player/playback/PlayRequests.h"

#include <memory>
#include <optional>

#include "player/sources/PlayService.h"

namespace norla {

void PlayRequests::Begin() {
    // Stopping older_ fires the stop callbacks of the waits still running, then a fresh source
    // serves this request.
    ++generation_;
    older_.request_stop();
    older_ = std::stop_source();
}

WaitEnd PlayRequests::Wait(std::function<void(std::stop_token)> work,
                           std::chrono::milliseconds idle, bool pending) {
    const uint64_t mine = generation_;
    std::stop_source stop;
    // Runs on this thread, inside the newer request's Begin.
    const std::stop_callback newer(older_.get_token(), [stop]() mutable { stop.request_stop(); });
    // Pending stays true only while a worker runs; a request begun inside this wait's event loop
    // adds its own count.
    waiting_ += pending ? 1 : 0;
    const bool finished = ports_.wait(std::move(work), idle, stop);
    waiting_ -= pending ? 1 : 0;
    // Checked before the worker's outcome: a newer request wins even when this worker finished.
    if (generation_ != mine)
        return WaitEnd::Superseded;
    return finished ? WaitEnd::Finished : WaitEnd::Abandoned;
}

void PlayRequests::PlaySource(std::string_view address) {
    Begin();
    const uint64_t mine = generation_;
    // Missing optional ports become no-ops, so the play service can call each one as it is.
    const auto empty = [] {};
    PlaySourcePorts ports{
        PlayResultPorts{ports_.status, ports_.dialogs,
                        ports_.openSignInWindow ? ports_.openSignInWindow : empty,
                        ports_.open ? ports_.open : empty},
        ports_.stopEngines ? ports_.stopEngines : empty,
        [this](PlayRecord request) -> std::optional<PlayRecord> {
            PlayRequestPorts::Resolver resolve =
                ports_.makeResolver ? ports_.makeResolver(request.address) : nullptr;
            if (!resolve)
                return request;
            // The worker owns its copy; it outlives this call when abandoned.
            auto own = std::make_shared<PlayRecord>(std::move(request));
            const WaitEnd end = Wait([own, resolve = std::move(resolve)](
                                         std::stop_token abandoned) { resolve(*own, abandoned); },
                                     ports_.idle);
            // The worker's copy reaches the record only when the wait finished.
            if (end != WaitEnd::Finished)
                return std::nullopt;
            return *own;
        },
        ports_.stop ? ports_.stop : empty,
        [this] { return ports_.sessionId ? ports_.sessionId() : std::string(); },
        [this, mine] { return generation_ != mine; },
    };
    norla::PlaySource(address, record_, lastAddress_, ports);
}

}  // namespace norla
