#pragma once
// The player's logging categories. Warnings and errors go to standard error (and so to the
// journal when the desktop started the player); QT_LOGGING_RULES can turn on more.
#include <QLoggingCategory>

namespace norla {

Q_DECLARE_LOGGING_CATEGORY(lcApp)     // "norla.app": start-up, the one-player socket
Q_DECLARE_LOGGING_CATEGORY(lcEngine)  // "norla.engine": the media engine
Q_DECLARE_LOGGING_CATEGORY(lcNet)     // "norla.net": requests the window waits for
Q_DECLARE_LOGGING_CATEGORY(lcX11)     // "norla.x11": X errors

}  // namespace norla
