#!/usr/bin/env bash
# Runs each libFuzzer target of a fuzzing tree for a bounded time and prints one line per target
# (executions, coverage, crashes). Usage: run-fuzz.sh <build dir> [seconds per target] [target...]
# The corpus of a target grows in <build dir>/tests/fuzz/corpus/<target>, starting from its seeds;
# a crash leaves its input in <build dir>/tests/fuzz/crashes/<target>/. FUZZ_FLAGS adds flags, e.g.
# "-fork=2 -ignore_crashes=1" to go on past a crash, or "-runs=10000000" to stop at ten million
# executions. FUZZ_JOBS=n runs n targets side by side.
set -euo pipefail

build=${1:?usage: run-fuzz.sh <build dir> [seconds] [target...]}
seconds=${2:-120}
shift $(( $# < 2 ? $# : 2 ))
fuzz_dir=$build/tests/fuzz
if [ $# -eq 0 ]; then
    set -- $(find "$build" -maxdepth 3 -type f -perm -u+x -name 'fuzz_*' -printf '%f\n' | sort)
fi
[ $# -gt 0 ] || { echo "run-fuzz: no fuzz targets in $fuzz_dir (build with make fuzz)" >&2; exit 2; }
if [ "${FUZZ_JOBS:-1}" -gt 1 ] && [ $# -gt 1 ]; then
    # One run of this script per target; xargs fails when any of them does.
    printf '%s\n' "$@" | FUZZ_JOBS=1 xargs -P "$FUZZ_JOBS" -I{} bash "$0" "$build" "$seconds" {}
    exit
fi

export QT_QPA_PLATFORM=offscreen
# Leaks inside Qt itself are suppressed as in the sanitizer tests; their frames need full stacks,
# which cost most of a run's time, so only the targets that end in Qt's leaks unwind slowly.
root=$(cd "$(dirname "$0")/.." && pwd)
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan-qt.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
full_stacks=" fuzz_bootstrap fuzz_tovracore_replies "
# Those suppressions name functions, so a leak inside Qt is only told from ours on a symbolized
# stack. The symbolizer comes with llvm-14 (install-deps.sh --fuzz), not with clang-14: without it
# Qt's known leaks would be reported as crashes, so the run stops here instead.
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ]; then
    cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
    symbolizer=
    [ -n "$cxx" ] && symbolizer=$(dirname "$(readlink -f "$(command -v "$cxx")")")/llvm-symbolizer
    [ -x "$symbolizer" ] || symbolizer=$(command -v llvm-symbolizer || true)
    [ -n "$symbolizer" ] || { echo "run-fuzz: no llvm-symbolizer for $build's clang" \
        "(scripts/install-deps.sh --fuzz installs llvm-14)" >&2; exit 2; }
    export ASAN_SYMBOLIZER_PATH=$symbolizer
fi
failed=0
for target in "$@"; do
    corpus=$fuzz_dir/corpus/$target
    crashes=$fuzz_dir/crashes/$target
    log=$fuzz_dir/logs/$target.log
    mkdir -p "$corpus" "$crashes" "$(dirname "$log")"
    binary=$(find "$build" -maxdepth 3 -type f -perm -u+x -name "$target" | head -1)
    seeds=()
    [ -d "$fuzz_dir/seeds/$target" ] && seeds=("$fuzz_dir/seeds/$target")
    [ "$target" = fuzz_wire_schemas ] && [ -d "$build/tests/proto/oracles" ] \
        && seeds=("$build/tests/proto/oracles")
    # Inputs that once crashed a target stay in its corpus (tests/fuzz/regressions/<target>).
    regressions=$(cd "$(dirname "$0")/.." && pwd)/tests/fuzz/regressions/$target
    [ -d "$regressions" ] && seeds+=("$regressions")
    rc=0
    unwind=1
    [[ $full_stacks == *" $target "* ]] && unwind=0
    ASAN_OPTIONS="fast_unwind_on_malloc=$unwind${ASAN_OPTIONS:+:$ASAN_OPTIONS}" "$binary" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="$crashes/" ${FUZZ_FLAGS:-} \
        "$corpus" "${seeds[@]}" >"$log" 2>&1 || rc=$?
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
    cov=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 || true)
    found=$(ls "$crashes" | wc -l)
    echo "$target: runs ${runs:-?}, ${cov:-no coverage line}, exit $rc, crash files $found (log $log)"
    [ "$rc" -eq 0 ] || failed=1
done
exit $failed
