#pragma once
// Fast zlib compression for test bodies (large ones included): windowBits 15 + 16 gives a gzip
// member, 15 a zlib stream.
#include <string>
#include <string_view>

namespace norla::test {

std::string Compress(std::string_view data, int windowBits = 15 + 16);

}  // namespace norla::test
