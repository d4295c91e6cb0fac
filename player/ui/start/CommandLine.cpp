#include "player/ui/start/CommandLine.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "player/platform/MediaAddress.h"

namespace norla {

namespace {

// "scheme:" before any slash names an address (http://…, p2p://…, vod:…); the rest is a path.
bool IsAddress(std::string_view word) {
    // A colon at 0 (":x") or after a slash ("dir/a:b") makes the word a path, while "vod:42"
    // passes with the scheme "vod".
    const size_t colon = word.find(':');
    if (colon == std::string_view::npos || colon == 0 || word.find('/') < colon)
        return false;
    const auto schemeChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '+' || c == '-' || c == '.';
    };
    return std::all_of(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(colon), schemeChar);
}

// A file as a file:// address: the player's address lists take only addresses, and "#" and "$"
// in a name would split it there.
std::string Item(std::string_view word) {
    if (IsAddress(word))
        return std::string(word);
    // Absolute: the running player may have another working folder than this start.
    std::error_code error;
    // On error the word is used as typed, whether relative or not.
    const std::filesystem::path absolute = std::filesystem::absolute(std::string(word), error);
    const std::string path = error ? std::string(word) : absolute.lexically_normal().string();
    const QByteArray address = QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded();
    return QString::fromLatin1(address).replace(u'$', QStringLiteral("%24")).toStdString();
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    // This is cleared by the first "--"; a second "--" then falls through to Item as a relative
    // path.
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (options && word == "--") {
            options = false;
        } else if (options && (word == "--help" || word == "-h")) {
            line.help = true;
        } else if (options && (word == "--version" || word == "-V")) {
            line.version = true;
        } else if (options && (word == "--verbose" || word == "-v")) {
            line.verbose = true;
        } else if (options && word.size() > 1 && word.front() == '-') {
            line.errors.push_back("unknown option " + std::string(word));
        } else if (word.empty()) {
            continue;
        } else if (HasControlCharacter(word)) {
            line.errors.emplace_back("refused an address with a control character");
        } else {
            line.items.push_back(Item(word));
        }
    }
    return line;
}

std::string UsageText() {
    return "Usage: norla [OPTION]... [ADDRESS|FILE|PLAYLIST]...\n"
           "Internet TV player. Plays the first address or media file once the player is up;\n"
           "the others follow with Next. A playlist (.m3u, .m3u8) joins the channel list.\n"
           "When a player already runs, it takes them instead and comes to the front.\n"
           "\n"
           "  -v, --verbose   write the diagnostics log to standard error (as NORLA_LOG=-)\n"
           "  -h, --help      show this help and exit\n"
           "  -V, --version   show the version and exit\n";
}

std::string VersionText() {
    // NORLA_VERSION must expand to a string literal, because it is joined to the others at compile
    // time.
    return "norla " NORLA_VERSION "\n";
}

}  // namespace norla
