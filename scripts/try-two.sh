#!/usr/bin/env bash
# The tester's command ("make try-two"): a test deployment on this machine and two TovraLumo
# windows signed in to two demo accounts, each program with a profile of its own. Ctrl+C ends all
# three and removes what they wrote.
#   scripts/try-two.sh [BUILD_DIR]
# Needs a display (a desktop session; "xvfb-run -a make try-two" for a virtual one) and a test
# build (TOVRA_TEST_CONTROL=ON, which "make" configures in build/).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "try-two: no display; run it in a desktop session, or: xvfb-run -a make try-two" >&2
    exit 2
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "try-two: no build in $build (make build configures one)" >&2
    exit 2
fi
if ! grep -q '^TOVRA_TEST_CONTROL:BOOL=ON' "$build/CMakeCache.txt"; then
    echo "try-two: $build is not a test build; configure it with -DTOVRA_TEST_CONTROL=ON" >&2
    exit 2
fi
cmake --build "$build" --parallel "${JOBS:-$(nproc)}" \
    --target TovraLumo tovra_loopback_deployment tovra_try_two

exec "$build/tests/e2e/tovra_try_two" \
    "$build/tests/support/tovra_loopback_deployment" "$build/app/TovraLumo"
