#pragma once
// Clicks into a web view with real mouse events, as a hand does: the page sees a trusted click,
// unlike a click() made by a script. Window tests only (needs Qt Test and WebEngine).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace norla::test {

// Scrolls the first element matching `selector` into view and clicks its middle; false when
// there is no such element.
inline bool UserClick(QWebEngineView& view, QString selector) {
    selector.replace(QLatin1Char('\''), QLatin1String("\\'"));
    QVariant box;
    bool done = false;
    view.page()->runJavaScript(
        QStringLiteral("(() => { const e = document.querySelector('%1'); if (!e) return null;"
                       " e.scrollIntoView({block: 'center'}); const r = e.getBoundingClientRect();"
                       " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
            .arg(selector),
        [&](const QVariant& value) {
            box = value;
            done = true;
        });
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    const QVariantList middle = box.toList();
    QWidget* target = view.focusProxy();
    if (middle.size() != 2 || target == nullptr)
        return false;
    const QPoint at(qRound(middle[0].toDouble()), qRound(middle[1].toDouble()));
    QTest::mouseMove(target, at);
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    return true;
}

}  // namespace norla::test
