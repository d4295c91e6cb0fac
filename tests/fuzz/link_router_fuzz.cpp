// Everything a page controls, from the link it follows to the sources played: no control
// character and no engine protocol gets through, and a service's page never names a local file
// or changes the favorites.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "player/channels/LinkRouter.h"
#include "player/platform/MediaAddress.h"
#include "player/sources/AddressIntake.h"
#include "tests/fuzz/FuzzSupport.h"

using norla::fuzz::Check;

namespace {

// The window's side of address intake; the parse module and the music service answer with the
// fuzzer's text.
class Sources : public norla::SourceActions {
  public:
    // reply_ is what ParseSite gives back for any site, so the parse module's answer is fuzzer
    // text.
    explicit Sources(std::string reply) : reply_(std::move(reply)) {}
    void ClearSourceMenu() override {}
    // The last menu filled is kept here so that CheckSources can inspect it and then clear it.
    void FillSourceMenu(const std::vector<norla::SourceEntry>& entries) override {
        filled = entries;
    }
    void SwitchSource(int32_t) override {}
    std::string ParseSite(std::string_view) override { return reply_; }
    void BeginRequest() override {}
    // The work runs at once on the calling thread, so any menu it fills is already in filled when
    // the play request returns.
    bool RunRequestWork(std::function<void()> work) override {
        work();
        return true;
    }
    std::vector<norla::SourceEntry> filled;

  private:
    std::string reply_;
};

class Actions : public norla::LinkActions {
  public:
    Actions(norla::AddressIntake& intake, Sources& sources, norla::AddressOrigin page)
        : intake_(intake), sources_(sources), page_(page) {}
    // A list mode other than 0 or 1 breaks the property.
    void PersistListMode(int32_t mytv) override { Check(mytv == 0 || mytv == 1, "list mode"); }
    void ShowLocalChannelPage() override {}
    void ShowServerChannelPage() override {}
    void OpenSignIn() override {}
    void OpenUserCenter() override {}
    // The link's address and title are checked before the real intake sees them, and then every
    // source that this play put in the menu is checked.
    void PlayAddress(std::string_view address, std::string_view title,
                     norla::AddressOrigin origin) override {
        Check(origin == page_, "a link plays with its page's origin");
        Check(!norla::fuzz::HasControl(address) && !norla::fuzz::HasControl(title),
              "no control character reaches a play request");
        intake_.PlayAddress(address, title, origin);
        CheckSources(origin);
    }
    void PlayParsedAddress(std::string_view address) override {
        Check(!norla::fuzz::HasControl(address), "no control character reaches the parser");
        intake_.PlayParsedAddress(address);
        // Parsed sources are checked as Service whatever the page is, so even on the player's own
        // page they may not name a local file.
        CheckSources(norla::AddressOrigin::Service);
    }
    // A favorite change from a Service page, or one with a negative id, aborts the run.
    void ToggleFavorite(int32_t linkId) override {
        Check(page_ == norla::AddressOrigin::User && linkId >= 0,
              "only the player's own page changes the favorites");
    }

  private:
    void CheckSources(norla::AddressOrigin origin) {
        for (const norla::SourceEntry& entry : sources_.filled) {
            Check(!norla::fuzz::HasControl(entry.address), "no control character in a source");
            Check(!norla::NamesEngineProtocol(entry.address), "no engine protocol in a source");
            Check(
                origin == norla::AddressOrigin::User || !norla::IsLocalMediaAddress(entry.address),
                "a service names no local file");
        }
        // Clearing the menu after the check means the next play's menu is judged on its own.
        sources_.filled.clear();
    }

    norla::AddressIntake& intake_;
    Sources& sources_;
    norla::AddressOrigin page_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    norla::fuzz::DefaultMaxLen(argc, argv, 512);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // The first byte fixes the page's origin for the whole run.
    const auto page =
        input.ConsumeBool() ? norla::AddressOrigin::User : norla::AddressOrigin::Service;
    // The fuzzer's input supplies two replies of up to 256 bytes each: first the parse module's,
    // then the music service's.
    Sources sources(input.ConsumeRandomLengthString(256));
    norla::PlayRecord record;
    const std::string reply = input.ConsumeRandomLengthString(256);
    norla::AddressIntake intake(sources, record, [&reply](std::string_view) { return reply; });
    norla::IntakeSettings settings;
    // Intake is given two video sites and a music search address, all on reserved .invalid names,
    // so those routes are open to it.
    settings.videoSites = "videos-a.invalid|videos-b.invalid";
    settings.music.searchUrl = "http://music.invalid";
    intake.SetSettings(settings);
    Actions actions(intake, sources, page);
    // now is a fake clock in milliseconds that only the router's clock callback advances.
    int64_t now = 0;
    // Each link a second and a bit after the one before, so that none is swallowed.
    norla::LinkRouter router(actions,
                             [&now] { return now += norla::LinkRouter::kLinkPauseMs + 1; });
    // The remaining bytes are cut into links of up to 512 bytes, and each is routed as a
    // navigation from the chosen page.
    while (input.remaining_bytes() > 0)
        router.OnBrowserBeforeNavigate(input.ConsumeRandomLengthString(512), page);
    return 0;
}
