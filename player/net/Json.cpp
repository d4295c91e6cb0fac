#include "player/net/Json.h"

#include <nlohmann/json.hpp>

#include "player/core/Text.h"

namespace norla {

const nlohmann::json* JsonValue::Member(std::string_view name) const {
    if (!node_ || !node_->is_object())
        return nullptr;
    auto found = node_->find(name);
    return found == node_->end() ? nullptr : &*found;
}

std::string JsonValue::Text(std::string_view name) const {
    const nlohmann::json* member = Member(name);
    if (member == nullptr || !member->is_string())
        return {};
    return Gbk(member->get_ref<const std::string&>());
}

double JsonValue::Number(std::string_view name) const {
    const nlohmann::json* member = Member(name);
    if (member == nullptr || !member->is_number())
        return 0;
    return member->get<double>();
}

JsonValue JsonValue::Object(std::string_view name) const {
    const nlohmann::json* member = Member(name);
    if (member == nullptr || !member->is_object())
        return {};
    return JsonValue(std::shared_ptr<const nlohmann::json>(node_, member));
}

JsonValue JsonReader::Parse(std::string_view text) {
    auto root = std::make_shared<nlohmann::json>(
        nlohmann::json::parse(ToUtf8(Trim(text)), nullptr, /*allow_exceptions=*/false));
    if (root->is_discarded())
        return {};
    return JsonValue(std::move(root));
}

std::string EncodeUriComponent(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : ToUtf8(text)) {
        auto byte = static_cast<unsigned char>(c);
        bool keep = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                    (byte >= '0' && byte <= '9') ||
                    std::string_view("-_.!~*'()").find(c) != std::string_view::npos;
        if (keep) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        }
    }
    return out;
}

}  // namespace norla
