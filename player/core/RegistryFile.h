#pragma once
// The settings file in the REGEDIT4 text form: typed values of one key, every other line kept as
// it was. Value names compare without regard to ASCII case, as registry names do.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norla {

enum class RegValueType { Dword, Text, Other };

struct RegValue {
    RegValueType type = RegValueType::Other;
    int32_t number = 0;  // Dword
    std::string text;    // Text: up to the first zero byte
};

class RegistryFile {
  public:
    // `section` is the key's full name, e.g. "HKEY_LOCAL_MACHINE\\Software\\Norla". Damaged
    // lines are kept but never read.
    static RegistryFile Parse(std::string_view bytes, std::string_view section);

    // The last definition of `name` in the key; nullopt when there is none.
    std::optional<RegValue> Find(std::string_view name) const;
    void SetDword(std::string_view name, int32_t value);
    // A text holding a line break is written in the hex(1) form; text after a zero byte is dropped.
    void SetText(std::string_view name, std::string_view text);

    std::string Serialize() const;

  private:
    struct Entry {
        std::string raw;         // one line, or a value and its continuation lines
        bool inKey = false;      // inside a section of our key
        bool keyHeader = false;  // the section line of our key
        std::string valueName;   // lower-case name when this is a value line of our key
        RegValue value;
    };
    void SetEntry(std::string_view name, std::string line, RegValue value);

    std::string section_;
    std::vector<Entry> entries_;
};

}  // namespace norla
