#pragma once
// Fast zlib compression for test bodies (large ones included): windowBits 15 + 16 gives a gzip
// member, 15 a zlib stream.
#include <cstddef>
#include <string>
#include <string_view>

namespace norla::test {

std::string Compress(std::string_view data, int windowBits = 15 + 16);

// A gzip member of `head`, then `piece` `count` times, then `tail`, made without ever holding
// the whole text: a gzip bomb of gigabytes in a few hundred kilobytes.
std::string CompressRepeated(std::string_view head, std::string_view piece, size_t count,
                             std::string_view tail);

}  // namespace norla::test
