#include "player/xtream/XtreamJson.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "player/core/Text.h"

namespace norla {

std::optional<int64_t> ParseInteger(std::string_view text) {
    text = TrimmedView(text);
    // "12.0" and "12.00" are whole numbers too; "12.5" is not.
    const size_t dot = text.find('.');
    if (dot != std::string_view::npos) {
        const std::string_view fraction = text.substr(dot + 1);
        if (fraction.find_first_not_of('0') != std::string_view::npos)
            return std::nullopt;
        text = text.substr(0, dot);
    }
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::optional<int64_t> JsonInteger(const nlohmann::json& value) {
    if (value.is_number_integer())
        return value.get<int64_t>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Beyond this a double holds no exact whole number an int64 could take.
        if (std::isfinite(number) && std::fabs(number) < 9.0e15 && number == std::floor(number))
            return static_cast<int64_t>(number);
        return std::nullopt;
    }
    if (value.is_string())
        return ParseInteger(value.get_ref<const std::string&>());
    return std::nullopt;
}

std::string JsonText(const nlohmann::json& value) {
    if (value.is_string())
        return Gbk(value.get_ref<const std::string&>());
    if (value.is_number_integer())
        return std::to_string(value.get<int64_t>());
    if (value.is_number_float())
        return value.dump();
    return {};
}

bool JsonFlag(const nlohmann::json& value) {
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0;
    if (value.is_string()) {
        const std::string text = ToLowerAscii(Trim(value.get_ref<const std::string&>()));
        return text == "1" || text == "true";
    }
    return false;
}

const nlohmann::json& JsonMember(const nlohmann::json& object, std::string_view name) {
    static const nlohmann::json kNull;
    if (!object.is_object())
        return kNull;
    const auto found = object.find(name);
    return found == object.end() ? kNull : *found;
}

const std::string* FlatRecord::Raw(std::string_view key) const {
    for (const auto& [name, value] : members_) {
        if (name == key)
            return &value;
    }
    return nullptr;
}

std::string FlatRecord::Text(std::string_view key) const {
    const std::string* raw = Raw(key);
    return raw == nullptr ? std::string() : Gbk(*raw);
}

std::optional<int64_t> FlatRecord::Integer(std::string_view key) const {
    const std::string* raw = Raw(key);
    return raw == nullptr ? std::nullopt : ParseInteger(*raw);
}

bool FlatRecord::Flag(std::string_view key) const {
    const std::string* raw = Raw(key);
    if (raw == nullptr)
        return false;
    const std::string text = ToLowerAscii(Trim(*raw));
    return text == "1" || text == "true";
}

// Depth 1 is inside the top-level array or object, depth 2 inside a record; anything deeper is
// skipped.
class FlatRecordHandler {
  public:
    using Json = nlohmann::json;

    FlatRecordHandler(size_t maxRecords, const std::function<void(const FlatRecord&)>& onRecord)
        : maxRecords_(maxRecords), onRecord_(onRecord) {}

    bool null() { return Scalar(std::string()); }
    bool boolean(bool value) { return Scalar(value ? "1" : "0"); }
    bool number_integer(Json::number_integer_t value) { return Scalar(std::to_string(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return Scalar(std::to_string(value)); }
    bool number_float(Json::number_float_t, const Json::string_t& text) { return Scalar(text); }
    bool string(Json::string_t& value) { return Scalar(std::move(value)); }
    bool binary(Json::binary_t&) { return Scalar(std::string()); }

    bool start_object(size_t) {
        if (depth_ == 1) {
            if (records_ == maxRecords_) {
                capped_ = true;
                return false;
            }
            record_.members_.clear();
        }
        ++depth_;
        return true;
    }
    bool end_object() {
        --depth_;
        if (depth_ == 1) {
            ++records_;
            onRecord_(record_);
        }
        return true;
    }
    bool start_array(size_t) {
        ++depth_;
        return true;
    }
    bool end_array() {
        --depth_;
        return true;
    }
    bool key(Json::string_t& name) {
        if (depth_ == 2)
            key_ = std::move(name);
        return true;
    }
    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

    bool Capped() const { return capped_; }
    size_t Records() const { return records_; }

  private:
    bool Scalar(std::string value) {
        if (depth_ == 2)
            record_.members_.emplace_back(std::move(key_), std::move(value));
        return true;
    }

    size_t maxRecords_;
    const std::function<void(const FlatRecord&)>& onRecord_;
    int depth_ = 0;
    size_t records_ = 0;
    bool capped_ = false;
    std::string key_;
    FlatRecord record_;
};

FlatListRead ReadFlatRecords(std::string_view json, size_t maxRecords,
                             const std::function<void(const FlatRecord&)>& onRecord) {
    FlatRecordHandler handler(maxRecords, onRecord);
    const bool parsed = nlohmann::json::sax_parse(json.data(), json.data() + json.size(), &handler);
    FlatListRead read;
    read.capped = handler.Capped();
    read.valid = parsed || read.capped;
    read.records = handler.Records();
    return read;
}

}  // namespace norla
