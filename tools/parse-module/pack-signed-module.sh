#!/usr/bin/env bash
# Signs the reference parse module and packs it into a module file.
# usage: pack-signed-module.sh <bin-dir> <private-key-file> <out.ax>
set -euo pipefail
if [ $# -ne 3 ]; then
    echo "usage: $0 <bin-dir> <private-key-file> <out.ax>" >&2
    exit 2
fi
bin=$1 key=$2 out=$3
signed=$(mktemp)
trap 'rm -f "$signed"' EXIT
"$bin/norla-sign" sign "$key" "$bin/norla-parse-module.so" "$signed"
"$bin/norla-packmodule" "$signed" "$out"
