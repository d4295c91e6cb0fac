#!/usr/bin/env bash
# `cmake --install` into a throw-away prefix gives exactly the expected files; the programs carry
# no path into the build tree; the launcher and the software-centre description pass the
# desktop's own validators and the launcher opens the types and links it must; each icon is the
# size its folder names.
# Usage: install-tree.sh CMAKE BUILD_DIR EXPECTED_LIST
set -euo pipefail
cmake=$1 build=$2 expected=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
diff -u "$expected" <(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) ||
    { echo "the installed files differ from $expected"; exit 1; }

for program in norla Quillet; do
    [ -x "$prefix/bin/$program" ] || { echo "bin/$program is not executable"; exit 1; }
    if readelf -d "$prefix/bin/$program" | grep -q -E 'R(UN)?PATH'; then
        echo "bin/$program still names a library folder of the build"
        exit 1
    fi
done

entry=$prefix/share/applications/norla.desktop
desktop-file-validate "$entry"
# What the menu, the file manager and the browsers rely on.
grep -q -x 'Exec=norla %U' "$entry" || { echo "the launcher does not pass addresses on"; exit 1; }
grep -q -x 'Categories=AudioVideo;Video;Player;TV;' "$entry" || { echo "wrong categories"; exit 1; }
grep -q '^Name\[zh_CN\]=' "$entry" || { echo "the launcher has no Chinese name"; exit 1; }
mime=$(sed -n 's/^MimeType=//p' "$entry")
for type in audio/x-mpegurl application/vnd.apple.mpegurl video/mp2t video/mp4 \
    x-scheme-handler/tvbus x-scheme-handler/sop x-scheme-handler/p2p; do
    [[ ";$mime" == *";$type;"* ]] || { echo "the launcher does not open $type"; exit 1; }
done
appstreamcli validate --no-net --explain "$prefix/share/metainfo/norla.metainfo.xml"

for icon in "$prefix"/share/icons/hicolor/*x*/apps/norla.png; do
    folder=$(basename "$(dirname "$(dirname "$icon")")")
    size=$(identify -format '%wx%h' "$icon")
    [ "$size" = "$folder" ] || { echo "$icon is $size"; exit 1; }
done
echo "install tree as expected"
