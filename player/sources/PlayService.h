#pragma once
// Pieces of the play request: what happens before an address is resolved and how the result is
// answered. The window runs them in order around the resolving worker.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "player/platform/Dialogs.h"
#include "player/platform/StatusLine.h"
#include "player/sources/PlayRecord.h"

namespace norla {

// Starts a request: `lastAddress` and the record's address become `address`; host, user agent,
// cookie and referer are cleared; the title stays as the caller set it.
void BeginPlaySource(std::string_view address, PlayRecord& record, std::string& lastAddress);

// Local files need no resolving: "file://", "\\share" and absolute paths.
bool IsLocalAddress(std::string_view address);

// The name of the file an address points to. Without `keepQuery`, a query part is cut and the
// name lower-cased.
std::string TitleFromAddress(std::string_view address, bool keepQuery);

// Results shorter than this are result codes of the service, never addresses.
inline constexpr size_t kMinPlayableAddress = 10;

struct PlayResultPorts {
    StatusLine& status;
    Dialogs& dialogs;
    std::function<void()> openSignInWindow;
    // Opens the record's address with the engine wrapper.
    std::function<void()> open;
};

// Dropped: a newer request began while this one waited; it neither stops nor opens anything.
enum class PlayResult { NoAddress, Opened, ResultCode, Dropped };

// Answers the resolved record: opens an address, or reacts to an empty result or a result code.
// `sessionId` tells whether the viewer is signed in.
PlayResult AnswerPlayResult(const PlayRecord& record, std::string_view sessionId,
                            const PlayResultPorts& ports);

struct PlaySourcePorts {
    PlayResultPorts answer;
    // Both P2P engines drop their channels (StopEngines).
    std::function<void()> stopEngines;
    // Resolves a copy of the record on a worker under the worker wait: the resolved copy, or
    // nullopt when the worker was abandoned (its late result must be dropped).
    std::function<std::optional<PlayRecord>(PlayRecord request)> resolve;
    // The stop command of the player.
    std::function<void()> stop;
    // The session at the time it is needed: a sign-in may happen during the wait.
    std::function<std::string()> sessionId;
    // True once a newer request began (asked after the wait); empty means never.
    std::function<bool()> superseded;
};

// One play request, start to end: the record is prepared, the engines stopped, network
// addresses resolved, the player stopped, and the result opened or answered.
PlayResult PlaySource(std::string_view address, PlayRecord& record, std::string& lastAddress,
                      const PlaySourcePorts& ports);

}  // namespace norla
