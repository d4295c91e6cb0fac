#include "player/platform/qt/XErrors.h"

// Before Xlib, whose macros (Bool, Status) break Qt's headers.
#include "player/platform/qt/LogCategories.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <string>

#include "player/core/DiagnosticsLog.h"

namespace norla {
namespace {

using ErrorHandlerSetter = XErrorHandler (*)(XErrorHandler);

// Runs on whichever thread reads the error (mpv's video output thread included): no X requests.
int LogXError(Display* /*display*/, XErrorEvent* error) {
    LogEvent("engine", "X error " + std::to_string(error->error_code) + " on request " +
                           std::to_string(error->request_code) + "." +
                           std::to_string(error->minor_code));
    qCWarning(lcX11) << "X error" << error->error_code << "on request" << error->request_code << "."
                     << error->minor_code;
    return 0;
}

ErrorHandlerSetter XlibSetter() {
    static const ErrorHandlerSetter setter = [] {
        void* found = dlsym(RTLD_NEXT, "XSetErrorHandler");
        if (found == nullptr) {
            // Xlib loaded only in a library's own scope.
            if (void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD)) {
                found = dlsym(xlib, "XSetErrorHandler");
                dlclose(xlib);
            }
        }
        return reinterpret_cast<ErrorHandlerSetter>(found);
    }();
    return setter;
}

}  // namespace

bool KeepXErrorsNonFatal() {
    return XlibSetter() != nullptr;
}

}  // namespace norla

// Exported from the program (see CMakeLists.txt), so that mpv's and Qt's calls arrive here first.
extern "C" __attribute__((visibility("default"))) XErrorHandler XSetErrorHandler(
    XErrorHandler handler) {
    const norla::ErrorHandlerSetter xlib = norla::XlibSetter();
    if (xlib == nullptr)
        return nullptr;
    return xlib(handler != nullptr ? handler : &norla::LogXError);
}
