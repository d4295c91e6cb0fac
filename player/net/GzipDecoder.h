#pragma once
// Gzip decoding for HTTP bodies and the packed parse-module file. Decoding never fails outward:
// a damaged or truncated stream gives the bytes decoded before the damage.
#include <string>
#include <string_view>

namespace norla {

class GzipDecoder {
  public:
    // Decodes one gzip member; bytes after its end are ignored.
    std::string Decode(std::string_view bytes) const;
};

// The module image inside a packed module file: a length byte n, n filler bytes, then a gzip
// member without its first three bytes 1F 8B 08.
std::string UnpackModule(std::string_view fileBytes);

}  // namespace norla
