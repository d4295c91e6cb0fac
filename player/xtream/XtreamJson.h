#pragma once
// Reading the API's JSON the way panels write it: numbers and ids arrive as numbers or as
// strings, flags as 1, "1" or true, texts in UTF-8 (returned in GBK). Big lists are read record
// by record without building a tree: a record is an object of the top-level array (or, as some
// panels answer, a member of the top-level object), with its scalar members only.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norla {

// A member's value as a number or a whole-number string ("12", " 12 ", "12.0"); nullopt else.
std::optional<int64_t> JsonInteger(const nlohmann::json& value);
// A string member in GBK, a number's decimal text; "" for anything else.
std::string JsonText(const nlohmann::json& value);
// 1, "1", true, "true".
bool JsonFlag(const nlohmann::json& value);
// The member `name` of an object, or a null value.
const nlohmann::json& JsonMember(const nlohmann::json& object, std::string_view name);

// One record of a big list: its scalar members as UTF-8 texts as they came (numbers as written,
// true/false as "1"/"0", null as "").
class FlatRecord {
  public:
    // In GBK; "" when absent.
    std::string Text(std::string_view key) const;
    std::optional<int64_t> Integer(std::string_view key) const;
    bool Flag(std::string_view key) const;
    // The raw UTF-8 value, nullptr when absent.
    const std::string* Raw(std::string_view key) const;

  private:
    friend class FlatRecordHandler;
    std::vector<std::pair<std::string, std::string>> members_;
};

struct FlatListRead {
    bool valid = false;   // the text was JSON (up to where the entry cap stopped it)
    bool capped = false;  // records past `maxRecords` were left unread
    size_t records = 0;
};

// Calls `onRecord` for each record in order, at most `maxRecords` times.
FlatListRead ReadFlatRecords(std::string_view json, size_t maxRecords,
                             const std::function<void(const FlatRecord&)>& onRecord);

// A whole-number text ("12", "-3", "12.0"), trimmed; nullopt else.
std::optional<int64_t> ParseInteger(std::string_view text);

}  // namespace norla
