#pragma once
// The update host's files: the signed, packed parse module and the signed engine programs.
#include <filesystem>
#include <string>

namespace norla::demo {

struct PublishedFiles {
    bool module = false;  // urlparse/mediaplayer.ax written
    std::string moduleMd5;
    int codecs = 0;  // engine programs written under codecs/
};

// Packs `binDir`/norla-parse-module.so with `binDir`/norla-packmodule, signs the packed file with
// `privateKeyHex` into `out`/urlparse/mediaplayer.ax, and signs `binDir`/tvbus and
// `binDir`/forceshell into `out`/codecs/. Files that are missing in `binDir` are left out.
PublishedFiles Publish(const std::filesystem::path& binDir, const std::string& privateKeyHex,
                       const std::filesystem::path& out);

}  // namespace norla::demo
