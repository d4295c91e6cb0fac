#include "player/channels/Favorites.h"

#include <algorithm>

#include "player/core/AtomicFile.h"
#include "player/core/Text.h"

namespace norla {
namespace {

// A name as a list line can hold it: the first comma of a line ends the name, so a comma inside
// one (a playlist's title may have it) is written as the wide comma, which reads back whole.
std::string StoredName(std::string_view name) {
    return ReplaceAll(name, ",", Gbk("，"));
}

bool SameChannel(const ChannelEntry& a, const ChannelEntry& b) {
    return a.address == b.address && StoredName(a.name) == StoredName(b.name);
}

}  // namespace

std::filesystem::path FavoritesPath(const std::filesystem::path& runDirectory) {
    return runDirectory / "favorites.txt";
}

std::vector<ChannelEntry> LoadFavorites(const std::filesystem::path& runDirectory) {
    std::vector<ChannelEntry> favorites;
    for (ChannelCategory& category : ParseCustomList(ReadListFile(FavoritesPath(runDirectory))))
        for (ChannelEntry& entry : category.entries)
            favorites.push_back(std::move(entry));
    return favorites;
}

std::string FavoritesText(const std::vector<ChannelEntry>& favorites) {
    std::string text = Gbk("收藏") + "\n";
    for (const ChannelEntry& entry : favorites)
        text += StoredName(entry.name) + "," + entry.address + "\n";
    return ToUtf8(text);
}

bool SaveFavorites(const std::filesystem::path& runDirectory,
                   const std::vector<ChannelEntry>& favorites) {
    return WriteFileAtomically(FavoritesPath(runDirectory), FavoritesText(favorites), 0600);
}

std::string FavoriteKey(const ChannelEntry& channel) {
    return StoredName(channel.name) + '\n' + channel.address;
}

bool IsFavorite(const std::vector<ChannelEntry>& favorites, const ChannelEntry& channel) {
    return std::any_of(favorites.begin(), favorites.end(),
                       [&](const ChannelEntry& entry) { return SameChannel(entry, channel); });
}

bool ToggleFavorite(std::vector<ChannelEntry>& favorites, const ChannelEntry& channel) {
    const size_t before = favorites.size();
    std::erase_if(favorites,
                  [&](const ChannelEntry& entry) { return SameChannel(entry, channel); });
    if (favorites.size() != before)
        return false;
    favorites.push_back({0, StoredName(channel.name), channel.address, {}});
    return true;
}

}  // namespace norla
