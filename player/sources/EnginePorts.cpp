/*
 * Helpers that stop both P2P engines' channels, asking ForceTV only while it runs, and recognise
 * addresses those engines resolve by scheme prefix.
 */
#include "player/sources/EnginePorts.h"

#include "player/core/Text.h"

namespace norla {

void StopEngines(TvBusPort& tvBus, ForceTvPort& forceTv) {
    tvBus.StopChannel();
    if (forceTv.IsRunning())
        forceTv.StopForceTvChannels();
}

void StopPlayedChannels(TvBusPort& tvBus, ForceTvPort& forceTv) {
    tvBus.StopPlayedChannel();
    if (forceTv.IsRunning())
        forceTv.StopPlayedForceTvChannels();
}

bool UsesP2pEngine(std::string_view address) {
    return StartsWith(address, "p2p://") || StartsWith(address, "tvbus://") ||
           StartsWith(address, "sop://");
}

}  // namespace norla
