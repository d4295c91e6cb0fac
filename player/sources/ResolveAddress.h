#pragma once
// Protocol dispatch: turns a request address into what the media engine can open. Runs on the
// play-request worker and writes only the worker's own copy of the record.
#include <stop_token>
#include <string>
#include <string_view>

#include "player/platform/MediaAddress.h"
#include "player/sources/EnginePorts.h"
#include "player/sources/PlayRecord.h"

namespace norla {

// The parse module's play-address service.
class PlayAddressService {
  public:
    virtual ~PlayAddressService() = default;
    // False until the module's initialisation has run.
    virtual bool IsInitialised() = 0;
    // newparse_url's reply; the address itself when the module has no newparse_url.
    virtual std::string NewParseUrl(std::string_view address, std::string_view sessionId) = 0;
};

struct ResolvePorts {
    TvBusPort& tvBus;
    ForceTvPort& forceTv;
    PlayAddressService& service;
    std::string liveUrl;    // "liveurl": the web player's base URL, with scheme
    std::string sessionId;  // empty when signed out
    std::stop_token stop;   // signalled when the request is abandoned
    AddressOrigin origin = AddressOrigin::User;  // who named the address
};

// The web player address that plays a "vjms://" address.
std::string WebPlayerAddress(std::string_view liveUrl, std::string_view address);

// Whether the service may be asked about `address` with the session: every address its own
// pages named, and addresses in a form of its own (no media scheme) wherever they are listed.
// The user's stream addresses and files never go: they carry the user's IPTV credentials.
bool AsksTheService(std::string_view address, AddressOrigin origin);

// Whether ResolveAddress has anything to do for `address`: a P2P or web-player address, or one
// the initialised service is asked about.
bool NeedsResolving(std::string_view address, bool serviceInitialised,
                    AddressOrigin origin = AddressOrigin::User);

// Rewrites `record` (address and, from the service, host, user agent, referer and cookie) so
// that the engine can open `address`.
void ResolveAddress(std::string_view address, PlayRecord& record, const ResolvePorts& ports);

}  // namespace norla
