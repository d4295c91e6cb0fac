/*
 * Turns the adapter list into the machine's identity: the most preferred adapter's hardware
 * address is written in the program's own hex form, then hashed with MD5 and upper-cased to give
 * the device id. DeviceIdentityBuilder keeps the text it built, so the source is asked again only
 * while that text is still empty, as it is after an adapter with no address bytes.
 */
#include "player/core/DeviceIdentity.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "player/core/Hex.h"
#include "player/core/Text.h"

namespace norla {

std::string DigestHex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // EVP_Digest sets `size` to the digest length, 16 bytes for MD5; when it fails the result is
    // empty, and so is the device id built from it.
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr) != 1)
        return {};
    return HexLower(std::string_view(reinterpret_cast<const char*>(digest), size));
}

std::string FormatAdapterText(std::span<const uint8_t> address) {
    std::string text;
    const size_t count = std::min<size_t>(address.size(), 8);
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            text += ':';
        char piece[3];
        std::snprintf(piece, sizeof piece, "%X", static_cast<unsigned>(address[i]));
        // %X drops a leading zero (0x0A gives "A") but would print a zero byte as a single "0", so
        // that byte is written as "00" instead.
        text += address[i] == 0 ? "00" : piece;
    }
    return text;
}

std::string GetDeviceId(std::string_view adapterText) {
    return ToUpperAscii(DigestHex(adapterText));
}

bool AdapterPreferred(const NetworkAdapter& a, const NetworkAdapter& b) {
    const auto rank = [](const NetworkAdapter& adapter) {
        const bool addressed = std::any_of(adapter.address.begin(), adapter.address.end(),
                                           [](uint8_t byte) { return byte != 0; });
        return std::make_tuple(adapter.physical, !adapter.usb, adapter.permanentAddress, addressed);
    };
    return rank(a) > rank(b);
}

std::string DeviceIdentityBuilder::GetAdapterText() {
    if (!adapterText_.empty())
        return adapterText_;
    const std::optional<std::vector<NetworkAdapter>> adapters = source_.ListAdapters();
    const bool any = adapters && !adapters->empty();
    adapterText_ =
        any ? FormatAdapterText(
                  std::min_element(adapters->begin(), adapters->end(), AdapterPreferred)->address)
            : std::string("0");
    return adapterText_;
}

}  // namespace norla
