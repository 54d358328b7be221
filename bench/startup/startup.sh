#!/usr/bin/env bash
# Start-up benchmark: time from exec to the program's first visible window, and its resident memory
# once that window (the sign-in screen on a fresh profile) shows. Three runs, each with a fresh HOME
# and XDG folders and an X server of its own; each run and the medians are printed.
#   bench/startup/startup.sh [NAME [COMMAND ARGS...]]
# NAME labels the output (default "TovraLumo"); COMMAND defaults to the built program.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

if [ "${1:-}" = "--one-run" ]; then
    # Inside the X server: start the command, wait for its first mapped window, sample its memory.
    shift
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 &
    pid=$!
    if ! timeout 120 xdotool search --sync --onlyvisible --pid "$pid" >/dev/null 2>&1; then
        kill "$pid" 2>/dev/null || true
        echo "no window"
        exit 1
    fi
    shown=$(date +%s%N)
    # The window is mapped; give the scene its first frames before reading the memory.
    sleep 2
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "$(( (shown - start) / 1000000 )) $rss"
    exit 0
fi

name=${1:-TovraLumo}
[ $# -gt 0 ] && shift
if [ $# -eq 0 ]; then
    set -- "$root/build/app/TovraLumo"
fi
for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "startup: $tool is missing (make deps)" >&2; exit 2; }
done

times=()
rsss=()
for run in 1 2 3; do
    profile=$(mktemp -d)
    mkdir -p "$profile/config" "$profile/data" "$profile/cache" "$profile/runtime"
    chmod 700 "$profile/runtime"
    result=$(HOME="$profile" XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data" \
        XDG_CACHE_HOME="$profile/cache" XDG_RUNTIME_DIR="$profile/runtime" \
        xvfb-run -a -s "-screen 0 1920x1080x24" "$0" --one-run "$@") || true
    rm -rf "$profile"
    read -r ms kb <<<"$result"
    if ! [[ "$ms" =~ ^[0-9]+$ ]]; then
        echo "$name run $run: no window within 120 s" >&2
        exit 1
    fi
    echo "$name run $run: first window after $ms ms, resident memory $(( kb / 1024 )) MiB"
    times+=("$ms")
    rsss+=("$kb")
done

median() { printf '%s\n' "$@" | sort -n | sed -n 2p; }
echo "$name median: first window after $(median "${times[@]}") ms, resident memory $(( $(median "${rsss[@]}") / 1024 )) MiB"
