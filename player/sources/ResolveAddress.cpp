#include "player/sources/ResolveAddress.h"

#include "player/core/Text.h"
#include "player/net/Json.h"
#include "player/platform/MediaAddress.h"

namespace norla {
namespace {

// The reader gives a non-empty root for any JSON value; only an object carries the fields.
bool IsObjectText(std::string_view reply) {
    const std::string text = Trim(reply);
    const size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string::npos && text[first] == '{';
}

}  // namespace

std::string WebPlayerAddress(std::string_view liveUrl, std::string_view address) {
    if (EndsWith(liveUrl, "/"))
        liveUrl.remove_suffix(1);
    return std::string(liveUrl) + "/ZAZAVadoru.swf?src=" + ReplaceAll(address, "&", "%26");
}

bool AsksTheService(std::string_view address, AddressOrigin origin) {
    // A service-named address always qualifies; any other qualifies only with "://" and a kind the
    // media classifier refuses.
    return origin == AddressOrigin::Service ||
           (ContainsText(address, "://") &&
            ClassifyMediaAddress(address) == MediaAddressKind::Refused);
}

bool NeedsResolving(std::string_view address, bool serviceInitialised, AddressOrigin origin) {
    return (serviceInitialised && AsksTheService(address, origin)) ||
           StartsWith(address, "p2p://") || StartsWith(address, "vjms://") ||
           StartsWith(address, "tvbus://") || StartsWith(address, "sop://");
}

void ResolveAddress(std::string_view address, PlayRecord& record, const ResolvePorts& ports) {
    // The scheme tests come first, so a P2P or web-player address never reaches the service,
    // whatever its origin.
    if (StartsWith(address, "p2p://")) {
        record.address = ports.forceTv.OpenForceTvChannel(address, ports.stop);
    } else if (StartsWith(address, "vjms://")) {
        record.address = WebPlayerAddress(ports.liveUrl, address);
    } else if (StartsWith(address, "tvbus://") || StartsWith(address, "sop://")) {
        if (!ports.tvBus.IsInited())
            ports.tvBus.PrepareTvBus(ports.stop);
        record.address = ports.tvBus.StartChannel(address, ports.stop);
    } else if (AsksTheService(address, ports.origin) && ports.service.IsInitialised()) {
        const std::string reply = ports.service.NewParseUrl(address, ports.sessionId);
        // Skips parsing replies without a leading url field, such as the address handed back
        // unchanged.
        if (!ContainsText(reply, "{\"url\":\""))
            return;
        const JsonValue root = JsonReader::Parse(reply);
        // Either failure returns early and keeps the record untouched.
        if (root.IsEmpty() || !IsObjectText(reply))
            return;
        record.address = root.Text("url");
        // The service names streams, never a file of the user's: that reads as no address.
        if (IsLocalMediaAddress(record.address))
            record.address.clear();
        record.host = root.Text("host");
        record.uagent = root.Text("uagent");
        record.referer = root.Text("referer");
        record.cookie = root.Text("cookie");
    }
}

}  // namespace norla
