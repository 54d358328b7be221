#!/usr/bin/env bash
# The tester's command ("make run"): a test deployment on this machine and two TovraLumo windows
# signed in to two demo accounts, side by side, each program with a profile of its own. Ctrl+C (or
# both windows closed) ends all three and removes what they wrote.
#   scripts/try-two.sh [BUILD_DIR]
# Needs a display (a desktop session, or a virtual one from xvfb-run) and a test build
# (TOVRA_TEST_CONTROL=ON, which "make" configures in build/).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "make run: no display. Run it in a desktop session, or on a virtual display:" >&2
    echo "    xvfb-run -a -s \"-screen 0 1920x1080x24\" make run" >&2
    exit 2
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "make run: no build in $build (make build configures one)" >&2
    exit 2
fi
if ! grep -q '^TOVRA_TEST_CONTROL:BOOL=ON' "$build/CMakeCache.txt"; then
    echo "make run: $build is not a test build; configure it with -DTOVRA_TEST_CONTROL=ON" >&2
    exit 2
fi
cmake --build "$build" --parallel "${JOBS:-$(nproc)}" \
    --target TovraLumo tovra_loopback_deployment tovra_try_two

exec "$build/tests/e2e/tovra_try_two" \
    "$build/tests/support/tovra_loopback_deployment" "$build/app/TovraLumo"
