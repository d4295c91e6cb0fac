#include "player/platform/MediaAddress.h"

#include <algorithm>
#include <array>
#include <string>

namespace norla {
namespace {

constexpr std::string_view kSchemeMark = "://";

constexpr std::array<std::string_view, 13> kNetworkSchemes = {
    "http",  "https", "rtmp", "rtmps", "rtmpe", "rtmpt", "rtsp",
    "rtsps", "rtp",   "udp",  "mms",   "mmsh",  "srt",
};

// The engine's own stream protocols and the library protocols it passes through: they read
// descriptors, memory, other files or raw sockets, never a TV source.
constexpr std::array<std::string_view, 39> kEngineProtocols = {
    "fd",    "fdclose", "edl",   "av",      "lavf",      "lavfi",     "ffmpeg",  "memory",
    "hex",   "slice",   "null",  "mf",      "cb",        "appending", "archive", "bd",
    "br",    "bdnav",   "brnav", "bluray",  "bluraynav", "dvd",       "dvdnav",  "dvb",
    "cdda",  "smb",     "pipe",  "subfile", "concat",    "concatf",   "data",    "crypto",
    "cache", "async",   "tee",   "md5",     "unix",      "tcp",       "tls",
};

// The lower-cased scheme before "://", or empty when the text does not start with one.
std::string SchemeOf(std::string_view address) {
    const size_t mark = address.find(kSchemeMark);
    if (mark == std::string_view::npos || mark == 0)
        return {};
    std::string scheme(address.substr(0, mark));
    for (char& c : scheme) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && !other)
            return {};
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return scheme;
}

template <size_t N>
bool Listed(const std::array<std::string_view, N>& list, std::string_view scheme) {
    return std::find(list.begin(), list.end(), scheme) != list.end();
}

}  // namespace

bool HasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

bool IsLocalMediaAddress(std::string_view address) {
    return address.starts_with('/') || SchemeOf(address) == "file";
}

bool NamesEngineProtocol(std::string_view address) {
    return Listed(kEngineProtocols, SchemeOf(address));
}

MediaAddressKind ClassifyMediaAddress(std::string_view address) {
    if (HasControlCharacter(address))
        return MediaAddressKind::Refused;
    // The engine reads an address without a scheme as a path: only absolute ones are files the
    // user can have named ("-" would be standard input).
    if (IsLocalMediaAddress(address))
        return MediaAddressKind::Local;
    if (Listed(kNetworkSchemes, SchemeOf(address)))
        return MediaAddressKind::Network;
    return MediaAddressKind::Refused;
}

}  // namespace norla
