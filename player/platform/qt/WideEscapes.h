#pragma once
// Link addresses as the browser hands them over: percent-encoded, Chinese names included.
#include <QString>

namespace norla {

// Percent-encoded UTF-8 runs back to text; every other escape ("%20" included) stays.
QString DecodeWideEscapes(const QString& address);

}  // namespace norla
