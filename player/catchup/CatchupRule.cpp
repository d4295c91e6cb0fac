/*
 * Turns the raw catch-up attribute texts of one playlist entry and of the playlist header into a
 * single CatchupRule. CatchupAttributes::Take gathers the texts by key and keeps the first one
 * seen for each field. ResolveCatchup then takes, field by field, the entry's text unless it is
 * blank and the header's otherwise, except for days, which have their own lookup order. It parses
 * mode, days and hours strictly, and fills in defaults only once a mode is known.
 */
#include "player/catchup/CatchupRule.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "player/core/Text.h"

namespace norla {
namespace {

constexpr double kSecondsPerHour = 3600;

std::string_view Stripped(std::string_view text) {
    return TrimmedView(text);
}

// Hours with decimals ("1", "+5.5", "-0.5") as seconds; nullopt for anything else.
std::optional<int64_t> HoursAsSeconds(std::string_view text) {
    // from_chars rejects a leading '+', so it is stripped here. Example: "+5.5" parses as 5.5 and
    // becomes 19800 seconds, "-0.5" becomes -1800, and "25" is refused as beyond
    // kLargestShiftHours.
    text = Stripped(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double hours = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), hours);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(hours) || std::fabs(hours) > kLargestShiftHours) {
        return std::nullopt;
    }
    return static_cast<int64_t>(std::llround(hours * kSecondsPerHour));
}

// A whole number of days; nullopt for anything else. Larger numbers mean the most believed.
std::optional<int> Days(std::string_view text) {
    text = Stripped(text);
    int days = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), days);
    // A positive number too big for int, such as "99999999999", counts as the most days believed,
    // 31. A negative one that overflows falls through and is refused below.
    if (error == std::errc::result_out_of_range && !text.empty() && text.front() != '-')
        return kMostCatchupDays;
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || days < 0)
        return std::nullopt;
    // Example: "45" gives 31, "3" gives 3, and "-3" or "3.5" give nullopt.
    return std::min(days, kMostCatchupDays);
}

const std::string& Either(const std::string& own, const std::string& fallback) {
    // A text of only blanks counts as absent. The unstripped text is returned, and callers strip
    // it when they need to. The result refers to one of the two arguments.
    return Stripped(own).empty() ? fallback : own;
}

}  // namespace

bool CatchupAttributes::Empty() const {
    return mode.empty() && source.empty() && days.empty() && otherDays.empty() &&
           correction.empty() && shift.empty();
}

bool CatchupAttributes::Take(std::string_view key, std::string_view value) {
    std::string* field = nullptr;
    if (key == "catchup" || key == "catchup-type")
        field = &mode;
    else if (key == "catchup-source")
        field = &source;
    else if (key == "catchup-days")
        field = &days;
    else if (key == "timeshift" || key == "tvg-rec")
        field = &otherDays;
    else if (key == "catchup-correction")
        field = &correction;
    else if (key == "tvg-shift")
        field = &shift;
    else
        return false;
    // Keeps only the first value per field. So "catchup" before "catchup-type" wins, and so does
    // "timeshift" before "tvg-rec".
    if (field->empty())
        *field = value;
    return true;
}

CatchupMode CatchupModeNamed(std::string_view text) {
    const std::string mode = ToLowerAscii(Stripped(text));
    if (mode == "default")
        return CatchupMode::Default;
    if (mode == "append")
        return CatchupMode::Append;
    if (mode == "shift" || mode == "timeshift")
        return CatchupMode::Shift;
    if (mode == "flussonic" || mode == "flussonic-hls" || mode == "flussonic-ts" || mode == "fs")
        return CatchupMode::Flussonic;
    if (mode == "xc")
        return CatchupMode::Xc;
    if (mode == "vod")
        return CatchupMode::Vod;
    return CatchupMode::None;
}

bool ResolveCatchup(const CatchupAttributes& entry, const CatchupAttributes& header,
                    CatchupRule& out) {
    // Cleared first so that nothing from an earlier rule survives, including the fields left unset
    // when the mode is None.
    out = {};
    out.mode = CatchupModeNamed(Either(entry.mode, header.mode));
    // Used only to decide the implicit shift mode. The depth itself comes from the lookup order
    // below, where an unparsable entry text falls through to the next source.
    const std::optional<int> otherDays = Days(Either(entry.otherDays, header.otherDays));
    // The entry's own days, in either attribute, before the header's.
    std::optional<int> days = Days(entry.days);
    if (!days)
        days = Days(entry.otherDays);
    if (!days)
        days = Days(header.days);
    if (!days)
        days = Days(header.otherDays);
    // The older lists name the archive by its days only, and then mean the shift form.
    if (out.mode == CatchupMode::None && Stripped(entry.mode).empty() &&
        Stripped(header.mode).empty() && otherDays.value_or(0) > 0) {
        out.mode = CatchupMode::Shift;
    }
    out.shift = HoursAsSeconds(Either(entry.shift, header.shift)).value_or(0);
    // Without a mode only the guide shift matters: true when it is nonzero, with `source`, `days`
    // and `correction` left empty.
    if (out.mode == CatchupMode::None)
        return out.shift != 0;
    out.source = Stripped(Either(entry.source, header.source));
    if (out.mode == CatchupMode::Vod && out.source.empty())
        out.source = "{catchup-id}";
    out.days = days.value_or(0);
    // An explicit "0" also means the default depth of 5 days.
    if (out.days == 0)
        out.days = kDefaultCatchupDays;
    out.correction = HoursAsSeconds(Either(entry.correction, header.correction)).value_or(0);
    return true;
}

}  // namespace norla
