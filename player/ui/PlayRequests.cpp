/*
 * Adapts the stored ports to the shape norla::PlaySource takes and forwards each request to it
 * with the shared record and last address. Network resolution runs on a worker through
 * RunWorkerWait, bounded by the idle time in the ports.
 */
#include "player/ui/PlayRequests.h"

#include <memory>
#include <optional>

#include "player/platform/qt/WorkerWait.h"
#include "player/sources/PlayService.h"

namespace norla {

void PlayRequests::PlaySource(std::string_view address) {
    // Takes the place of each optional callback left empty, so PlaySource is never handed an empty
    // one.
    const auto empty = [] {};
    PlaySourcePorts ports{
        PlayResultPorts{ports_.status, ports_.dialogs,
                        ports_.openSignInWindow ? ports_.openSignInWindow : empty,
                        ports_.open ? ports_.open : empty},
        ports_.stopEngines ? ports_.stopEngines : empty,
        [this](PlayRecord request) -> std::optional<PlayRecord> {
            PlayRequestPorts::Resolver resolve =
                ports_.makeResolver ? ports_.makeResolver() : nullptr;
            // No factory, or a factory that returns empty, means the address plays as given and
            // the record comes back untouched.
            if (!resolve)
                return request;
            // The worker owns its copy; it outlives this call when abandoned.
            auto own = std::make_shared<PlayRecord>(std::move(request));
            const bool finished =
                RunWorkerWait([own, resolve = std::move(resolve)](
                                  std::stop_token abandoned) { resolve(*own, abandoned); },
                              ports_.idle);
            // An abandoned worker gives nullopt, so its copy, which it may still write, never
            // becomes the request's result.
            if (!finished)
                return std::nullopt;
            return *own;
        },
        ports_.stop ? ports_.stop : empty,
        [this] { return ports_.sessionId ? ports_.sessionId() : std::string(); },
    };
    norla::PlaySource(address, record_, lastAddress_, ports);
}

}  // namespace norla
