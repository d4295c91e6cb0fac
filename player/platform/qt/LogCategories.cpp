/*
 * Defines the logging categories that the header declares, one per name.
 */
#include "player/platform/qt/LogCategories.h"

namespace norla {

Q_LOGGING_CATEGORY(lcApp, "norla.app")
Q_LOGGING_CATEGORY(lcEngine, "norla.engine")
Q_LOGGING_CATEGORY(lcNet, "norla.net")
Q_LOGGING_CATEGORY(lcX11, "norla.x11")

}  // namespace norla
