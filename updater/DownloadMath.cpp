/*
 * Turns byte counts and times into the integers and texts the progress window shows. Every
 * fraction goes through RoundHalfEven; sizes reach FormatSize as kilobytes already rounded.
 */
#include "updater/DownloadMath.h"

#include <QLocale>
#include <QTime>
#include <cmath>

namespace norla::quillet {
namespace {

// Returned before a whole second has passed.
constexpr std::int64_t kFirstSecondSpeed = 1025;

// "###,###,##0.00" of kilobytes / divisor; the hundredths are exact, so ties round to even.
QString FormatFraction(std::int64_t kilobytes, double divisor) {
    // 1536 KB / 1024 gives 150 hundredths, printed "1.50"; 1048576 KB / 1024 gives "1,024.00".
    const std::int64_t hundredths = RoundHalfEven(static_cast<double>(kilobytes) * 100.0 / divisor);
    const QLocale grouped(QLocale::English, QLocale::UnitedStates);
    return grouped.toString(static_cast<qlonglong>(hundredths / 100)) + QLatin1Char('.') +
           QStringLiteral("%1").arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace

std::int64_t RoundHalfEven(double value) {
    // nearbyint follows the default rounding mode, which is to nearest with ties to even.
    return static_cast<std::int64_t>(std::nearbyint(value));
}

double DayClockSeconds() {
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

std::int64_t TransferSpeed(std::int64_t received, std::int64_t startSecond, double nowSeconds) {
    // Start 100, now 102.6: elapsed rounds to 3, so 3000 bytes give 1000.
    const std::int64_t elapsed = RoundHalfEven(nowSeconds - static_cast<double>(startSecond));
    if (elapsed <= 0)
        return kFirstSecondSpeed;
    return RoundHalfEven(static_cast<double>(received) / static_cast<double>(elapsed));
}

int PercentDone(std::int64_t received, std::int64_t announced) {
    if (announced <= 0)
        return 0;
    return static_cast<int>(
        RoundHalfEven(static_cast<double>(received) / static_cast<double>(announced) * 100.0));
}

QString FormatSize(std::int64_t kilobytes) {
    if (kilobytes < 1024)
        return QString::number(kilobytes) + QLatin1String(" KB");
    // Exactly 1048576 KB is not above 1, so it stays "1,024.00 MB".
    if (static_cast<double>(kilobytes) / 1024.0 / 1024.0 > 1.0) {
        return FormatFraction(kilobytes, 1024.0 * 1024.0) + QLatin1String(" GB");
    }
    return FormatFraction(kilobytes, 1024.0) + QLatin1String(" MB");
}

ProgressView DescribeProgress(const QString& displayName, std::int64_t received,
                              std::int64_t announced, std::int64_t speed) {
    // A zero speed becomes 10, which still prints "0 Kb/s".
    if (speed == 0)
        speed = 10;
    ProgressView view;
    view.percent = PercentDone(received, announced);
    view.status = QStringLiteral("正在下载") + displayName + QStringLiteral(",已完成 ") +
                  QString::number(view.percent) + QLatin1String(" %");
    // Bytes become kilobytes first: 1,572,864 bytes is 1536 KB, "1.50 MB".
    view.size = FormatSize(RoundHalfEven(static_cast<double>(announced) / 1024.0));
    view.received = FormatSize(RoundHalfEven(static_cast<double>(received) / 1024.0));
    view.speed = QString::number(RoundHalfEven(static_cast<double>(speed) / 1024.0)) +
                 QLatin1String(" Kb/s");
    return view;
}

}  // namespace norla::quillet
