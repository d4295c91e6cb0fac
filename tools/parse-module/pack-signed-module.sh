#!/usr/bin/env bash
# Packs the reference parse module into a module file and signs the packed bytes, so the player
# can check a download before it inflates or keeps it.
# usage: pack-signed-module.sh <bin-dir> <private-key-file> <version> <out.ax>
# The signature names the file a module called "mediaplayer.ax" of that version.
set -euo pipefail
if [ $# -ne 4 ]; then
    echo "usage: $0 <bin-dir> <private-key-file> <version> <out.ax>" >&2
    exit 2
fi
bin=$1 key=$2 version=$3 out=$4
packed=$(mktemp)
trap 'rm -f "$packed"' EXIT
"$bin/norla-packmodule" "$bin/norla-parse-module.so" "$packed"
"$bin/norla-sign" sign "$key" module mediaplayer.ax "$version" "$packed" "$out"
