#include "player/sources/EnginePorts.h"

namespace norla {

void StopEngines(TvBusPort& tvBus, ForceTvPort& forceTv) {
    tvBus.StopChannel();
    if (forceTv.IsRunning())
        forceTv.StopForceTvChannels();
}

}  // namespace norla
