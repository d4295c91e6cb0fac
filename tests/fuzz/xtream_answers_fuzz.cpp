// Xtream Codes answers and typed server addresses: no answer makes an address that leaves the
// account's server or carries a control character, a space or a quote; a typed server address
// gives a server that reads back the same from its shown form. Covers are fetched only over
// http(s), and an item address made of an answer reads back to the same item. An archive request
// read from an address is one of a live item, within a day, never an account's line, and reads
// back the same when written again.
#include <string>
#include <string_view>

#include "player/core/Text.h"
#include "player/films/FilmShelf.h"
#include "player/xtream/XtreamAccount.h"
#include "player/xtream/XtreamLines.h"
#include "player/xtream/XtreamReplies.h"
#include "tests/fuzz/FuzzSupport.h"

using norla::fuzz::Check;

namespace {

// The user name holds a space and the password an '@', so any address built from this account
// shows whether both are escaped, since CheckAddress refuses spaces and '@' after the server.
const norla::XtreamAccount kAccount{"http://panel.test:8080", "us er", "p@ss"};
// Handed to each list reader below together with the input bytes.
constexpr size_t kEntries = 1000;

// Takes an address built for kAccount. An empty one counts as refused and passes; any other must
// begin with the server plus a slash, and everything after that prefix is checked byte by byte and
// for path tricks.
void CheckAddress(const std::string& address) {
    if (address.empty())
        return;
    const std::string root = kAccount.server + "/";
    Check(address.compare(0, root.size(), root) == 0, "an address starts with the server");
    const std::string_view rest = std::string_view(address).substr(root.size());
    for (const char c : rest) {
        const auto byte = static_cast<unsigned char>(c);
        // The unsigned cast makes bytes from 0x80 up compare as large, so they fail the upper
        // bound just as DEL does, and 0x20 itself fails the lower one.
        Check(byte > 0x20 && byte < 0x7F, "an address is printable ASCII without spaces");
        Check(c != '"' && c != '\'' && c != '\\' && c != '#' && c != '|', "no quote or separator");
    }
    // A '..' anywhere in the rest could step a path segment above the account's folder on the
    // server.
    Check(rest.find("..") == std::string_view::npos, "an address never climbs out of its folder");
    Check(rest.find("//") == std::string_view::npos, "no empty path segment");
    Check(rest.find('@') == std::string_view::npos, "no userinfo after the server");
}

// Builds every address kind the id can go into and checks each: both live formats, film and
// episode with the given extension, and both timeshift forms with fixed time arguments.
void CheckStream(const std::string& id, const std::string& extension) {
    CheckAddress(norla::LiveAddress(kAccount, id, norla::LiveFormat::Hls));
    CheckAddress(norla::LiveAddress(kAccount, id, norla::LiveFormat::Ts));
    CheckAddress(norla::FilmAddress(kAccount, id, extension));
    CheckAddress(norla::EpisodeAddress(kAccount, id, extension));
    for (const auto form : {norla::TimeshiftForm::Rest, norla::TimeshiftForm::Php})
        CheckAddress(norla::TimeshiftAddress(kAccount, id, 1797422400, 8 * 3600, 60, form));
}

// Covers may point to any host, so only the scheme and the characters are checked; an empty result
// means no cover and passes.
void CheckCover(const std::string& cover) {
    const std::string address = norla::CoverAddress(kAccount, cover);
    if (address.empty())
        return;
    const std::string scheme = norla::ToLowerAscii(address.substr(0, 8));
    Check(norla::StartsWith(scheme, "http://") || norla::StartsWith(scheme, "https://"),
          "a cover comes over http(s)");
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        // Unlike CheckAddress, bytes above 0x7F are allowed here; only bytes up to the space, and
        // DEL, fail.
        Check(byte > 0x20 && byte != 0x7F, "a cover address has no control character or space");
    }
}

// Requires the parsed item to have the same kind and id, and the line name "L" that the caller
// passes when building the address.
void CheckItem(const std::string& address, norla::XtreamKind kind, const std::string& id) {
    if (address.empty())
        return;
    const auto item = norla::ParseXtreamItem(address);
    Check(item && item->kind == kind && item->id == id && item->lineName == "L",
          "an item address reads back to its item");
}

// The raw input is tried as an archive address; anything that does not parse is skipped.
void CheckArchiveRequest(std::string_view address) {
    const auto archive = norla::ParseXtreamArchive(address);
    if (!archive)
        return;
    Check(archive->live.kind == norla::XtreamKind::Live && archive->start > 0 &&
              archive->minutes >= 1 && archive->minutes <= 24 * 60,
          "an archive request is a live item's, within a day");
    // An archive address must not also parse as an account's line or as a plain item.
    Check(!norla::XtreamLineServer(address) && !norla::ParseXtreamItem(address),
          "an archive request is neither an account's line nor an item");
    // Writes the request again as the item address, the start and the minutes joined by slashes,
    // then parses that and requires each part to match.
    const auto again = norla::ParseXtreamArchive(norla::XtreamItemAddress(archive->live) + "/" +
                                                 std::to_string(archive->start) + "/" +
                                                 std::to_string(archive->minutes));
    Check(again && again->live.lineName == archive->live.lineName &&
              again->live.id == archive->live.id && again->start == archive->start &&
              again->minutes == archive->minutes,
          "an archive request reads back");
}

}  // namespace

// Every reader sees the whole input, so one input exercises each answer format at once.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const auto& stream : norla::ReadLiveStreams(bytes, kEntries).items)
        CheckStream(stream.id, "ts");
    for (const auto& film : norla::ReadFilms(bytes, kEntries).items) {
        CheckStream(film.id, film.extension);
        CheckCover(film.cover);
        CheckItem(norla::FilmItemAddress("L", film), norla::XtreamKind::Film, film.id);
    }
    for (const auto& series : norla::ReadSeriesList(bytes, kEntries).items) {
        CheckStream(series.id, "mp4");
        CheckCover(series.cover);
    }
    const norla::XtreamFilmInfo film = norla::ReadFilmInfo(bytes);
    CheckStream(film.id, film.extension);
    for (const auto& season : norla::ReadSeriesInfo(bytes).seasons) {
        for (const auto& episode : season.episodes) {
            CheckStream(episode.id, episode.extension);
            CheckItem(norla::EpisodeItemAddress("L", episode), norla::XtreamKind::Episode,
                      episode.id);
        }
    }
    // The second argument is the same fixed time used for the timeshift addresses.
    const norla::XtreamLogin login = norla::ReadLogin(bytes, 1797422400);
    // Whatever formats the login answer lists, the chosen one must still give a valid live
    // address.
    CheckAddress(norla::LiveAddress(kAccount, "1", norla::ChooseLiveFormat(login.formats)));
    Check(login.ok || !login.failure.empty(), "a failed login says why");
    // 900 seconds is a quarter hour, so 5.5 hours (19800) passes and 7 minutes (420) does not.
    Check(login.serverOffset % 900 == 0, "the server's offset is whole quarter hours");
    // The short guide result is not checked; the call only has to run through on any input.
    norla::ReadShortGuide(bytes);

    CheckArchiveRequest(bytes);

    // A server address typed by hand must come out bare: no control character, space, userinfo,
    // query, fragment, backslash or quote.
    if (const auto typed = norla::ParseServerAddress(bytes)) {
        const norla::XtreamAccount& account = typed->account;
        Check(!norla::fuzz::HasControl(account.server) &&
                  account.server.find_first_of(" @?#\\\"") == std::string::npos,
              "a server is one plain address without userinfo or query");
        // ServerWithUser is the form shown to the user; reading it back must give the same server
        // and user and report no password, so the shown form carries none.
        const auto again = norla::ParseServerAddress(norla::ServerWithUser(account));
        Check(again && again->account.server == account.server &&
                  again->account.user == account.user && !again->hadPassword,
              "the shown form reads back to the same server and user, without the password");
    }
    return 0;
}
