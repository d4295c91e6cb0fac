#pragma once
// JSON answers of the service and of the parse module, read member by member. Texts go in and
// come out in code page 936; nothing here fails outward: a bad text gives an empty root, and reads
// on an empty node give "", 0 or an empty node.
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace norla {

class JsonValue {
  public:
    JsonValue() = default;

    bool IsEmpty() const { return !node_; }
    // A string member as GBK text (unmappable characters become '?'); "" for anything else.
    std::string Text(std::string_view name) const;
    // A number member; 0 for anything else, true and false included.
    double Number(std::string_view name) const;
    // An object member; an empty node for anything else.
    JsonValue Object(std::string_view name) const;

  private:
    friend class JsonReader;
    explicit JsonValue(std::shared_ptr<const nlohmann::json> node) : node_(std::move(node)) {}
    const nlohmann::json* Member(std::string_view name) const;

    // Shares ownership of the whole tree, so a member node outlives its root's JsonValue.
    std::shared_ptr<const nlohmann::json> node_;
};

class JsonReader {
  public:
    // Spaces (ASCII and full-width) around the text are ignored; anything else around the one
    // value, a byte-order mark included, makes the text invalid.
    static JsonValue Parse(std::string_view text);
};

// ECMAScript encodeURIComponent of a GBK text: its UTF-8 bytes, percent-encoded except for
// letters, digits and - _ . ! ~ * ' ( ).
std::string EncodeUriComponent(std::string_view text);

}  // namespace norla
