/*
 * Test double for LinkActions that turns each call into one text line, such as "star 7" or "play
 * [a] [b] from the service", and appends it to `lines`; Log joins them for one-string comparisons.
 */
#pragma once
// Records what the channel page's links ask for, one line an action.
#include <string>
#include <string_view>
#include <vector>

#include "player/channels/LinkRouter.h"

namespace norla::test {

class RecordingLinkActions : public LinkActions {
  public:
    void PersistListMode(int32_t mytv) override { Add("ismytv " + std::to_string(mytv)); }
    void ShowLocalChannelPage() override { Add("local page"); }
    void ShowServerChannelPage() override { Add("server page"); }
    void OpenSignIn() override { Add("sign-in"); }
    void OpenUserCenter() override { Add("user center"); }
    void PlayAddress(std::string_view address, std::string_view title,
                     AddressOrigin origin) override {
        // The suffix is added only for AddressOrigin::Service; any other origin leaves none.
        Add("play [" + std::string(address) + "] [" + std::string(title) + "]" +
            (origin == AddressOrigin::Service ? " from the service" : ""));
    }
    void PlayParsedAddress(std::string_view address) override {
        Add("parsed [" + std::string(address) + "]");
    }
    void ToggleFavorite(int32_t linkId) override { Add("star " + std::to_string(linkId)); }

    // The lines joined by "; ".
    std::string Log() const {
        // No separator before the first line: {"a", "b"} gives "a; b", and no lines give an empty
        // string.
        std::string log;
        for (const std::string& line : lines)
            log += (log.empty() ? "" : "; ") + line;
        return log;
    }

    std::vector<std::string> lines;

  private:
    void Add(std::string line) { lines.push_back(std::move(line)); }
};

}  // namespace norla::test
