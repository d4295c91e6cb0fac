#pragma once
// Sizes, speed and progress texts of a download. Fractions become integers by rounding to the
// nearest, halves to the even one.
#include <QString>
#include <cstdint>

namespace norla::quillet {

std::int64_t RoundHalfEven(double value);

// Seconds since local midnight, with fractions.
double DayClockSeconds();

// Bytes per second over whole seconds since `startSecond`; 1025 while no whole second has passed
// (and after midnight, where the elapsed time turns negative).
std::int64_t TransferSpeed(std::int64_t received, std::int64_t startSecond, double nowSeconds);

// 0 to 100 when the size was announced, else 0.
int PercentDone(std::int64_t received, std::int64_t announced);

// "512 KB", "1.50 MB", "1,024.00 MB", "2.00 GB".
QString FormatSize(std::int64_t kilobytes);

// What the window shows for one progress event.
struct ProgressView {
    QString status;    // Label1
    QString size;      // Label5
    QString received;  // Label6
    QString speed;     // Label7
    int percent = 0;   // the progress bar's Value
};

ProgressView DescribeProgress(const QString& displayName, std::int64_t received,
                              std::int64_t announced, std::int64_t speed);

}  // namespace norla::quillet
