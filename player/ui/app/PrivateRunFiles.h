#pragma once
// The files in the run directory that hold the user's addresses (IPTV credentials in them) are
// the user's alone: written so, and tightened at start when an older install left them readable.
#include "player/core/RunPaths.h"

namespace norla {

// Takes group and other permissions from tv.txt, favorites.txt, urllist.ini and the kept copies
// in lists/ and guides/. False when one could not be changed.
bool MakeRunFilesPrivate(const RunPaths& paths);

}  // namespace norla
