/*
 * Frees a colormap that does not exist on a fresh connection; XSync delivers the error before the
 * display closes.
 */
#include "tests/platform/XErrorProbe.h"

#include <X11/Xlib.h>

namespace norla::test {

bool RaiseAnXError() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XFreeColormap(display, 0x3ffffff);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

}  // namespace norla::test
