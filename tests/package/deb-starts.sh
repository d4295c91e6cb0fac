#!/usr/bin/env bash
# Makes the Debian package, checks that its dependencies were computed, unpacks it into a
# throw-away root with `dpkg -x` and starts the unpacked player under the test display until its
# window "Norla" shows. The player gets a user's folders and no NORLA_HOME, so it must keep its
# files in $XDG_DATA_HOME/norla and leave its own folder alone.
# Usage: deb-starts.sh CPACK BUILD_DIR
set -euo pipefail
cpack=$1 build=$2
work=$(mktemp -d)
player=
cleanup() {
    if [ -n "$player" ] && kill -0 "$player" 2>/dev/null; then
        kill "$player" 2>/dev/null || true
        for _ in $(seq 50); do kill -0 "$player" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$player" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "$*"; [ -f "$work/log.txt" ] && tail -20 "$work/log.txt"; exit 1; }

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.txt" ||
    { cat "$work/cpack.txt"; fail "cpack failed"; }
deb=$(ls "$work"/out/norla_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libmpv libcurl libqt6webenginewidgets6 libqt6widgets6 libqt6webenginecore6-bin; do
    grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

root=$work/root
dpkg -x "$deb" "$root"
[ -x "$root/usr/bin/norla" ] || fail "the package has no usr/bin/norla"

# Every outside host is a closed loopback port; a module file that is not one keeps the player
# from fetching one.
export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
export NORLA_LOG=$work/log.txt QTWEBENGINE_DISABLE_SANDBOX=1 QT_QPA_PLATFORM=xcb
unset QT_QUICK_BACKEND
# Its own one-player socket: a player already running for this user would take the start.
export XDG_RUNTIME_DIR=$work/run
unset NORLA_HOME NORLA_AUTOPLAY
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Norla" "$XDG_DATA_HOME/norla/codecs"
printf '%s\n' 'REGEDIT4' '' '[HKEY_LOCAL_MACHINE\Software\Norla]' \
    '"updateurl"="http://127.0.0.1:9"' '"mobileurl"="http://127.0.0.1:9"' \
    >"$XDG_CONFIG_HOME/Norla/settings.reg"
printf 'not a module' >"$XDG_DATA_HOME/norla/codecs/mediaplayer.ax"

"$root/usr/bin/norla" &
player=$!
window=
deadline=$((SECONDS + 60))  # a busy machine may take long to show the first window
while [ "$SECONDS" -lt "$deadline" ]; do
    kill -0 "$player" 2>/dev/null || fail "the installed player ended before its window showed"
    window=$(xdotool search --all --onlyvisible --pid "$player" --name '^Norla$' 2>/dev/null |
        head -n1) || true
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "no window \"Norla\" showed"

[ -f "$XDG_DATA_HOME/norla/mpv.conf" ] || fail "the run directory is not \$XDG_DATA_HOME/norla"
extra=$(ls "$root/usr/bin" | grep -v -x -e norla -e Quillet || true)
[ -z "$extra" ] || fail "the player wrote into its program folder: $extra"
echo "installed player showed window $window"
