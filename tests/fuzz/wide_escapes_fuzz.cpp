// Link addresses from the browser: decoding the percent-encoded UTF-8 runs never makes an ASCII
// character, so no decoded text can add a control character, a "#", a quote or a scheme.
#include <QString>
#include <array>

#include "player/platform/qt/WideEscapes.h"
#include "tests/fuzz/FuzzSupport.h"

using norla::fuzz::Check;

namespace {

std::array<size_t, 128> AsciiCounts(const QString& text) {
    std::array<size_t, 128> counts{};
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            ++counts[c.unicode()];
    }
    return counts;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    norla::fuzz::DefaultMaxLen(argc, argv, 512);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString address =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString decoded = norla::DecodeWideEscapes(address);
    Check(decoded.size() <= address.size(), "decoding never lengthens an address");
    const std::array<size_t, 128> before = AsciiCounts(address);
    const std::array<size_t, 128> after = AsciiCounts(decoded);
    for (size_t c = 0; c < before.size(); ++c)
        Check(after[c] <= before[c], "decoding makes no ASCII character");
    return 0;
}
