#!/usr/bin/env bash
# Runs the program under a virtual X server with a fresh profile and saves its first window as a PNG.
#   scripts/screenshot.sh OUT.png [SECONDS [COMMAND ARGS...]]
# SECONDS (default 4) is how long the window may settle after it appears; COMMAND defaults to the
# built program. Extra environment (e.g. TOVRA_PALETTE=dark) passes through.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" = "--inside" ]; then
    shift
    out=$1 settle=$2
    shift 2
    "$@" >/dev/null 2>&1 &
    pid=$!
    window=$(timeout 120 xdotool search --sync --onlyvisible --pid "$pid" | head -1) || {
        kill "$pid" 2>/dev/null || true
        echo "screenshot: no window within 120 s" >&2
        exit 1
    }
    sleep "$settle"
    import -window "$window" "$out"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    exit 0
fi

[ $# -ge 1 ] || { echo "usage: $0 OUT.png [SECONDS [COMMAND ARGS...]]" >&2; exit 2; }
out=$(realpath -m "$1")
settle=${2:-4}
shift $(( $# >= 2 ? 2 : 1 ))
if [ $# -eq 0 ]; then
    set -- "$root/build/app/TovraLumo"
fi
for tool in xvfb-run xdotool import; do
    command -v "$tool" >/dev/null || { echo "screenshot: $tool is missing (make deps)" >&2; exit 2; }
done

profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
mkdir -p "$profile/config" "$profile/data" "$profile/cache" "$profile/runtime"
chmod 700 "$profile/runtime"
HOME="$profile" XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data" \
    XDG_CACHE_HOME="$profile/cache" XDG_RUNTIME_DIR="$profile/runtime" \
    xvfb-run -a -s "-screen 0 1920x1080x24" "$0" --inside "$out" "$settle" "$@"
echo "screenshot: $out"
