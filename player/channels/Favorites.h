#pragma once
// The user's favorite channels: "favorites.txt" in the run directory, in the list file format
// (UTF-8) so that it can be edited by hand. The local page shows them first, under "收藏".
#include <filesystem>
#include <string>
#include <vector>

#include "player/channels/CustomList.h"

namespace norla {

std::filesystem::path FavoritesPath(const std::filesystem::path& runDirectory);

// The favorites in file order, every category of the file taken as one (texts GBK). A missing
// or unreadable file gives none.
std::vector<ChannelEntry> LoadFavorites(const std::filesystem::path& runDirectory);

// The file's text: a "收藏" line, then one "name,address" line per channel, in UTF-8.
std::string FavoritesText(const std::vector<ChannelEntry>& favorites);

// Replaces the file whole; false leaves the old one as it was.
bool SaveFavorites(const std::filesystem::path& runDirectory,
                   const std::vector<ChannelEntry>& favorites);

// What makes two channels the same favorite: the name as the file keeps it, and the sources.
std::string FavoriteKey(const ChannelEntry& channel);

// True when a channel of the same name and sources is among the favorites.
bool IsFavorite(const std::vector<ChannelEntry>& favorites, const ChannelEntry& channel);

// Removes the channel when it is a favorite, else adds it at the end with all its sources;
// true when it was added.
bool ToggleFavorite(std::vector<ChannelEntry>& favorites, const ChannelEntry& channel);

}  // namespace norla
