#pragma once
// Keeps X errors from ending the player. mpv's x11 video output puts back Xlib's default error
// handler whenever it closes (also after each output it only tried), and that handler exits the
// process on any X error, such as the BadGC that closing the output itself can raise. The player
// therefore provides Xlib's XSetErrorHandler: a request for the default handler installs one
// that logs the error and carries on; every other handler is installed as asked.

namespace norla {

// True when Xlib's own XSetErrorHandler was found behind the player's, that is when the default
// handler can no longer come back. The engine calls it before it creates mpv.
bool KeepXErrorsNonFatal();

}  // namespace norla
