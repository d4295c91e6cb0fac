#include "player/core/DeviceIdentity.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "player/core/LinuxAdapterSource.h"
#include "tests/support/TempDir.h"

namespace norla {
namespace {

namespace fs = std::filesystem;

struct AdapterCase {
    std::vector<uint8_t> address;
    const char* text;
};

class AdapterTextTest : public testing::TestWithParam<AdapterCase> {};

TEST_P(AdapterTextTest, FormatsEachByteWithoutLeadingZeros) {
    EXPECT_EQ(FormatAdapterText(GetParam().address), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdapterTextTest,
    testing::Values(AdapterCase{{0, 0, 0, 0, 0, 0}, "00:00:00:00:00:00"},
                    AdapterCase{{1, 2, 3, 4, 5, 6}, "1:2:3:4:5:6"},
                    AdapterCase{{0xA0, 0x0B, 0x10, 0xC0, 0x0D, 0xE0}, "A0:B:10:C0:D:E0"},
                    AdapterCase{{0x00, 0x1C, 0x42, 0x0A, 0x05, 0xBB}, "00:1C:42:A:5:BB"},
                    AdapterCase{{}, ""},
                    // Only the first 8 bytes of a long address count.
                    AdapterCase{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "1:2:3:4:5:6:7:8"}));

class ScriptedAdapters : public AdapterSource {
  public:
    std::optional<std::vector<NetworkAdapter>> ListAdapters() const override {
        ++calls;
        return list;
    }
    std::optional<std::vector<NetworkAdapter>> list;
    mutable int calls = 0;
};

TEST(DeviceIdentityTest, AdapterTextIsZeroWithoutAdaptersAndBuiltOnce) {
    ScriptedAdapters source;
    {
        DeviceIdentityBuilder unreadable(source);
        EXPECT_EQ(unreadable.GetAdapterText(), "0");
    }
    source.list = std::vector<NetworkAdapter>{};
    DeviceIdentityBuilder none(source);
    EXPECT_EQ(none.GetAdapterText(), "0");
    EXPECT_EQ(none.GetDeviceId(), "CFCD208495D565EF66E7DFF9F98764DA");  // MD5 of "0"

    source.list = std::vector<NetworkAdapter>{{"a", true, false, {1, 2}}, {"b", true, false, {3}}};
    source.calls = 0;
    DeviceIdentityBuilder builder(source);
    EXPECT_EQ(builder.GetAdapterText(), "1:2");
    source.list->front().address = {9};  // adapters changing later do not change the identity
    EXPECT_EQ(builder.GetAdapterText(), "1:2");
    EXPECT_EQ(source.calls, 1);
}

TEST(DeviceIdentityTest, DigestsAreMd5InHex) {
    EXPECT_EQ(DigestHex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(DigestHex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(DigestHex(std::string_view("\0\xFF", 2)).size(), 32u);
    const std::string id = GetDeviceId("00:1C:42:A:5:BB");
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

// A stand-in for /sys/class/net with one folder per interface.
void AddInterface(const fs::path& root, const std::string& name, const std::string& type,
                  const std::string& address, bool device) {
    fs::create_directories(root / name);
    test::WriteFile(root / name / "type", type + "\n");
    test::WriteFile(root / name / "flags", type == "772" ? "0x9\n" : "0x1003\n");
    test::WriteFile(root / name / "address", address + "\n");
    if (device)
        fs::create_directory_symlink(root, root / name / "device");
}

TEST(LinuxAdapterSourceTest, ListsDevicesFirstThenByNameWithoutLoopback) {
    test::TempDir dir;
    AddInterface(dir.Path(), "lo", "772", "00:00:00:00:00:00", false);
    AddInterface(dir.Path(), "tun0", "65534", "", false);
    AddInterface(dir.Path(), "docker0", "1", "02:42:ac:11:00:01", false);
    // An all-zero address is one that many machines share: it goes after those with an address.
    AddInterface(dir.Path(), "bond0", "1", "00:00:00:00:00:00", false);
    AddInterface(dir.Path(), "wlan0", "1", "a0:0b:10:c0:0d:e0", true);
    AddInterface(dir.Path(), "eth1", "1", "00:1c:42:0a:05:bb", true);

    const auto adapters = LinuxAdapterSource(dir.Path()).ListAdapters();
    ASSERT_TRUE(adapters.has_value());
    std::vector<std::string> names;
    for (const NetworkAdapter& adapter : *adapters)
        names.push_back(adapter.name);
    EXPECT_EQ(names, (std::vector<std::string>{"eth1", "wlan0", "docker0", "bond0", "tun0"}));
    EXPECT_TRUE(adapters->front().physical);
    EXPECT_FALSE((*adapters)[2].physical);

    LinuxAdapterSource source(dir.Path());
    EXPECT_EQ(DeviceIdentityBuilder(source).GetAdapterText(), "00:1C:42:A:5:BB");
    EXPECT_FALSE(LinuxAdapterSource(dir / "missing").ListAdapters().has_value());
}

}  // namespace
}  // namespace norla
