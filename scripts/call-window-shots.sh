#!/usr/bin/env bash
# Pictures of the call window in a real call (two call peers on a test relay) and of the ringing
# banner in the main window, light and dark, under a virtual X server with two screens.
#   scripts/call-window-shots.sh [OUTDIR]     (default /tmp/call-window-shots)
# Needs the build's call_window_shots (cmake --build build --target call_window_shots).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-/tmp/call-window-shots}")
program="$root/build/tests/calls/peers/shots/call_window_shots"
[ -x "$program" ] || { echo "call-window-shots: build call_window_shots first" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "call-window-shots: xvfb-run is missing (make deps)" >&2; exit 2; }

# A home of its own whose sound configuration names two silent devices, so that the microphone
# and speaker menus list something on a machine without sound cards.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cat >"$home/.asoundrc" <<'CONF'
pcm.headset {
    type null
    hint { show on description "Headset" }
}
pcm.deskspeakers {
    type null
    hint { show on description "Desk speakers" }
}
CONF

mkdir -p "$out"
for theme in light dark; do
    HOME="$home" QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software \
        xvfb-run -a -s "-screen 0 1920x1080x24 -screen 1 1080x1920x24" "$program" "$out" --theme "$theme"
done
echo "call-window-shots: $out"
