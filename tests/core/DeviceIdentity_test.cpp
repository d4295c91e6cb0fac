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

// The identity must survive docking, undocking and address randomisation: whichever way the
// adapters are listed, the built-in adapter with its factory address is the one chosen.
struct ChoiceCase {
    const char* what;
    std::vector<NetworkAdapter> adapters;
    const char* text;
};

NetworkAdapter Adapter(uint8_t last, bool physical, bool usb, bool permanent) {
    NetworkAdapter adapter{"if", physical, false, {2, 0, 0, 0, 0, last}};
    adapter.usb = usb;
    adapter.permanentAddress = permanent;
    return adapter;
}

class AdapterChoiceTest : public testing::TestWithParam<ChoiceCase> {};

TEST_P(AdapterChoiceTest, PicksTheAdapterThatStays) {
    ScriptedAdapters source;
    source.list = GetParam().adapters;
    EXPECT_EQ(DeviceIdentityBuilder(source).GetAdapterText(), GetParam().text) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdapterChoiceTest,
    testing::Values(ChoiceCase{"dock listed first",
                               {Adapter(1, true, true, true), Adapter(2, true, false, true)},
                               "2:00:00:00:00:2"},
                    ChoiceCase{"randomised address listed first",
                               {Adapter(1, true, false, false), Adapter(2, true, false, true)},
                               "2:00:00:00:00:2"},
                    ChoiceCase{"built-in but randomised beats a dock",
                               {Adapter(1, true, true, true), Adapter(2, true, false, false)},
                               "2:00:00:00:00:2"},
                    ChoiceCase{"a USB device beats a virtual bridge",
                               {Adapter(1, false, false, true), Adapter(2, true, true, false)},
                               "2:00:00:00:00:2"},
                    ChoiceCase{"equals keep their order",
                               {Adapter(1, true, false, true), Adapter(2, true, false, true)},
                               "2:00:00:00:00:1"}));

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
                  const std::string& address, bool device, const char* assignType = "0") {
    fs::create_directories(root / name);
    test::WriteFile(root / name / "type", type + "\n");
    test::WriteFile(root / name / "flags", type == "772" ? "0x9\n" : "0x1003\n");
    test::WriteFile(root / name / "address", address + "\n");
    test::WriteFile(root / name / "addr_assign_type", std::string(assignType) + "\n");
    if (device)
        fs::create_directory_symlink(root, root / name / "device");
}

// An interface whose device sits on a bus: pci (built in) or usb (a dock), as sysfs links them.
void AddBusInterface(const fs::path& root, const std::string& name, const std::string& bus,
                     const std::string& address, const char* assignType) {
    AddInterface(root, name, "1", address, false, assignType);
    const fs::path sys = root.parent_path();
    const fs::path controller = sys / "devices" / (bus + "-" + name);
    const fs::path device = controller / "port" / "function";
    fs::create_directories(device);
    fs::create_directories(sys / "bus" / bus);
    // The bus is named on the controller; the function below it has a bus of its own kind.
    fs::create_directory_symlink(sys / "bus" / bus, controller / "subsystem");
    fs::create_directory_symlink(sys / "bus" / "function", device / "subsystem");
    fs::create_directory_symlink(device, root / name / "device");
}

std::vector<uint8_t> NoPermanentAddress(const std::string&) {
    return {};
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

    const auto adapters = LinuxAdapterSource(dir.Path(), NoPermanentAddress).ListAdapters();
    ASSERT_TRUE(adapters.has_value());
    std::vector<std::string> names;
    for (const NetworkAdapter& adapter : *adapters)
        names.push_back(adapter.name);
    EXPECT_EQ(names, (std::vector<std::string>{"eth1", "wlan0", "docker0", "bond0", "tun0"}));
    EXPECT_TRUE(adapters->front().physical);
    EXPECT_FALSE((*adapters)[2].physical);

    LinuxAdapterSource source(dir.Path(), NoPermanentAddress);
    EXPECT_EQ(DeviceIdentityBuilder(source).GetAdapterText(), "00:1C:42:A:5:BB");
    EXPECT_FALSE(LinuxAdapterSource(dir / "missing").ListAdapters().has_value());
}

// A laptop with a built-in wired adapter, a built-in wireless one whose address is randomised,
// and a docking station's adapter that sorts first by name.
TEST(LinuxAdapterSourceTest, DockingAndRandomisedAddressesKeepTheIdentity) {
    test::TempDir sys;
    const fs::path dir = sys / "class-net";
    AddBusInterface(dir, "wlp2s0", "pci", "3a:11:22:33:44:55", "3");  // set by the system
    AddBusInterface(dir, "eth0", "pci", "00:1c:42:0a:05:bb", "0");
    AddBusInterface(dir, "enx00e04c680001", "usb", "00:e0:4c:68:00:01", "0");
    const auto factory = [](const std::string& name) {
        return name == "wlp2s0" ? std::vector<uint8_t>{0xA0, 0x0B, 0x10, 0xC0, 0x0D, 0xE0}
                                : std::vector<uint8_t>{};
    };

    const auto adapters = LinuxAdapterSource(dir, factory).ListAdapters();
    ASSERT_TRUE(adapters.has_value());
    ASSERT_EQ(adapters->size(), 3u);
    std::vector<std::string> names;
    for (const NetworkAdapter& adapter : *adapters)
        names.push_back(adapter.name);
    // Both built-in adapters keep their factory address, so name decides between them.
    EXPECT_EQ(names, (std::vector<std::string>{"eth0", "wlp2s0", "enx00e04c680001"}));
    EXPECT_TRUE(adapters->back().usb);
    EXPECT_FALSE(adapters->front().usb);
    EXPECT_EQ(FormatAdapterText((*adapters)[1].address), "A0:B:10:C0:D:E0");  // not 3A:11:...
    EXPECT_TRUE((*adapters)[1].permanentAddress);

    const auto identity = [&] {
        LinuxAdapterSource source(dir, factory);
        return DeviceIdentityBuilder(source).GetAdapterText();
    };
    EXPECT_EQ(identity(), "00:1C:42:A:5:BB");
    fs::remove_all(dir / "enx00e04c680001");  // undocked
    EXPECT_EQ(identity(), "00:1C:42:A:5:BB");

    // Without the wired adapter, the wireless one is named by its factory address however it is
    // randomised; a set address without a known factory one ranks after a factory address.
    fs::remove_all(dir / "eth0");
    EXPECT_EQ(identity(), "A0:B:10:C0:D:E0");
    test::WriteFile(dir / "wlp2s0" / "address", "7e:00:00:00:00:01\n");
    EXPECT_EQ(identity(), "A0:B:10:C0:D:E0");
    AddBusInterface(dir, "wlp3s0", "pci", "00:00:00:00:00:09", "0");
    const auto withoutDriverHelp = LinuxAdapterSource(dir, NoPermanentAddress).ListAdapters();
    ASSERT_TRUE(withoutDriverHelp.has_value());
    EXPECT_EQ(withoutDriverHelp->front().name, "wlp3s0");
}

TEST(LinuxAdapterSourceTest, PermanentAddressOfMissingInterfaceIsEmpty) {
    EXPECT_TRUE(ReadPermanentAddress("norla-none0").empty());
    EXPECT_TRUE(ReadPermanentAddress(std::string(64, 'x')).empty());
    EXPECT_TRUE(ReadPermanentAddress("").empty());
}

}  // namespace
}  // namespace norla
