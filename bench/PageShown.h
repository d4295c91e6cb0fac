#pragma once
// When a page counts as shown in the page benchmarks.
#include <QString>
#include <QVariant>
#include <QWebEnginePage>

#include "bench/BenchClock.h"

namespace bench {

// Waits until the page is laid out (a script reading its layout has answered): the channel list
// stays hidden until the page is parsed and is laid out after the load event, which is part of
// showing it. False when no answer came within `limitMs`.
inline bool WaitForLayout(QWebEnginePage& page, int limitMs) {
    bool laidOut = false;
    page.runJavaScript(QStringLiteral("document.body.offsetHeight"), 0,
                       [&laidOut](const QVariant&) { laidOut = true; });
    return WaitFor([&laidOut] { return laidOut; }, limitMs) >= 0;
}

}  // namespace bench
