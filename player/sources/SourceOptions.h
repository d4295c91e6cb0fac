#pragma once
// Per-source request options carried inside a source's address, in the "|" suffix that IPTV
// playlists use: "http://host/live.m3u8|User-Agent=VLC%2F3.0&Referer=http%3A%2F%2Fsite%2F".
// A source list holds addresses only, so this is how a playlist entry's user agent and referer
// travel with it through the "#" form, the page and the sources menu to the play request.
#include <string>
#include <string_view>

namespace norla {

struct SourceOptions {
    std::string userAgent;
    std::string referer;

    bool Empty() const { return userAgent.empty() && referer.empty(); }
};

// Splits the options off an address: `address` keeps the part before the "|", the options are
// returned decoded. A suffix whose pieces are not all "key=value" is no options suffix and stays.
// Keys other than the user agent and the referer are dropped; a value holding a control character
// once decoded is dropped too (it could add a header to the request).
SourceOptions TakeSourceOptions(std::string& address);

// `address` with `options` appended in the "|" form, values percent-encoded so that no "#", "$",
// "&", "|" or quote of theirs can split the address text. No suffix when the options are empty.
std::string WithSourceOptions(std::string_view address, const SourceOptions& options);

// "%XX" sequences decoded ("+" stays); a malformed sequence stays as it is.
std::string PercentDecode(std::string_view text);

}  // namespace norla
