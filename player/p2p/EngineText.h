#pragma once
// Text from outside (a channel address) as it may stand where the engines read it, so that no
// character of it can end a command or add one.
#include <string>
#include <string_view>

namespace norla {

// For one TVBus command line: control characters (line feeds above all) as %XX.
std::string TvBusCommandText(std::string_view text);

// For one field of a URL query: every byte but letters, digits, "-._~" and those in `kept`
// as %XX.
std::string QueryFieldText(std::string_view text, std::string_view kept = {});

// For a run of query parameters ("a=1&b=2"): separators and well-formed %XX escapes stay,
// everything a query may not hold (controls, spaces, "#", quotes, non-ASCII) becomes %XX.
std::string QueryParametersText(std::string_view text);

}  // namespace norla
