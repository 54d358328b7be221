#!/usr/bin/env bash
# Start-up benchmark. Each run gets a fresh HOME and XDG folders and an X server of its own; the
# first visible window is polled for every 20 ms; resident memory and thread count are read 5 s
# after it shows (the sign-in screen on a fresh profile). Memory, threads and CPU count the process
# and every process it started.
#
#   bench/startup/startup.sh [NAME [COMMAND ARGS...]]
#       three runs of one program (default: the built TovraLumo): first window, memory, threads.
#   bench/startup/startup.sh --peers [--runs N] [--warm] PEER [PEER...]
#       TovraLumo, TovraLumo on the software scene graph (row "TovraLumo-sw", QT_QUICK_BACKEND=
#       software) and each PEER (a command on PATH, started without arguments) in turn, N rounds
#       (default 3), each run also sitting still for 30 s to measure its idle CPU; prints each run,
#       the medians and both TovraLumo rows' ratios against every peer, then checks the targets,
#       each against the peer that is leanest in that figure (first window, idle CPU, threads; the
#       software row's resident memory against the lightest peer's). --warm measures each
#       program's second start in its fresh profile (the first one only fills its caches).
#       TOVRA_BIN names another TovraLumo executable.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

settle_s=5
idle_s=30

# The process and all its descendants, one pid a line.
process_tree() {
    local pids=$1 all=$1 next
    while [ -n "$pids" ]; do
        next=$(awk -v want=" $pids " '
            { sub(/^[0-9]+ \(.*\) /, ""); split($0, f, " ") }
            index(want, " " f[2] " ") { split(FILENAME, p, "/"); print p[3] }
            ' /proc/[0-9]*/stat 2>/dev/null | tr '\n' ' ' || true)
        pids=${next% }
        [ -n "$pids" ] && all="$all $pids"
    done
    echo "$all"
}

# Resident KiB and threads, summed over the tree.
memory_and_threads() {
    local kb=0 threads=0 pid v
    for pid in $(process_tree "$1"); do
        v=$(awk '/^VmRSS:/ {r=$2} /^Threads:/ {t=$2} END {print r+0, t+0}' "/proc/$pid/status" \
            2>/dev/null) || continue
        kb=$(( kb + ${v% *} ))
        threads=$(( threads + ${v#* } ))
    done
    echo "$kb $threads"
}

# CPU clock ticks (user + system) used so far, summed over the tree.
cpu_ticks() {
    local ticks=0 pid t
    for pid in $(process_tree "$1"); do
        # Fields after the command name: utime and stime are the 12th and 13th.
        t=$(sed 's/^.*) //' "/proc/$pid/stat" 2>/dev/null | awk '{print $12 + $13}') || continue
        ticks=$(( ticks + ${t:-0} ))
    done
    echo "$ticks"
}

# Starts "$@" in the background and polls every 20 ms until it maps a window; sets pid and the
# microseconds from exec to the window in shown_us. Fails when it exits or shows nothing in 120 s.
start_and_wait_for_window() {
    local start deadline
    start=${EPOCHREALTIME/./}
    "$@" >/dev/null 2>&1 &
    pid=$!
    deadline=$(( start + 120000000 ))
    until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do
        if ! kill -0 "$pid" 2>/dev/null || [ "${EPOCHREALTIME/./}" -gt "$deadline" ]; then
            kill "$pid" 2>/dev/null || true
            return 1
        fi
        sleep 0.02
    done
    shown_us=$(( ${EPOCHREALTIME/./} - start ))
}

stop() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

if [ "${1:-}" = "--one-run" ]; then
    # Inside the X server: start the command, wait for its first window, then sample. A warm run
    # starts and ends the program once first, so that its first-start work (caches it builds in the
    # fresh profile) is left out of the figures.
    idle=$2 warm=$3
    shift 3
    if [ "$warm" = 1 ]; then
        start_and_wait_for_window "$@" || { echo "no window"; exit 1; }
        sleep 2
        stop "$pid"
    fi
    start_and_wait_for_window "$@" || { echo "no window"; exit 1; }
    sleep "$settle_s"
    read -r kb threads <<<"$(memory_and_threads "$pid")"
    cpu="-"
    if [ "$idle" -gt 0 ]; then
        hz=$(getconf CLK_TCK)
        before=$(cpu_ticks "$pid")
        t0=${EPOCHREALTIME/./}
        sleep "$idle"
        after=$(cpu_ticks "$pid")
        t1=${EPOCHREALTIME/./}
        # Millionths of one core, so that the shell needs no floating point.
        cpu=$(( (after - before) * 1000000 * 1000000 / hz / (t1 - t0) ))
    fi
    stop "$pid"
    echo "$(( shown_us / 1000 )) $kb $threads $cpu"
    exit 0
fi

for tool in xvfb-run xdotool getconf; do
    command -v "$tool" >/dev/null || { echo "startup: $tool is missing (make deps)" >&2; exit 2; }
done

# One run of "$@" under a fresh profile and X server; prints "ms kb threads cpu_millionths".
run_once() {
    local idle=$1 warm=$2 profile result
    shift 2
    profile=$(mktemp -d)
    mkdir -p "$profile/config" "$profile/data" "$profile/cache" "$profile/runtime"
    chmod 700 "$profile/runtime"
    result=$(HOME="$profile" XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data" \
        XDG_CACHE_HOME="$profile/cache" XDG_RUNTIME_DIR="$profile/runtime" \
        xvfb-run -a -s "-screen 0 1920x1080x24" "$0" --one-run "$idle" "$warm" "$@") || true
    rm -rf "$profile"
    echo "$result"
}

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
mib() { awk -v kb="$1" 'BEGIN {printf "%.0f", kb / 1024}'; }
percent() { awk -v pm="$1" 'BEGIN {printf "%.2f", pm / 10000}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b == 0) print "-"; else printf "%.2f", a / b}'; }

if [ "${1:-}" != "--peers" ]; then
    name=${1:-TovraLumo}
    [ $# -gt 0 ] && shift
    [ $# -eq 0 ] && set -- "$root/build/app/TovraLumo"
    times=() rsss=() thr=()
    for run in 1 2 3; do
        read -r ms kb threads _ <<<"$(run_once 0 0 "$@")"
        if ! [[ "${ms:-}" =~ ^[0-9]+$ ]]; then
            echo "$name run $run: no window within 120 s" >&2
            exit 1
        fi
        echo "$name run $run: first window after $ms ms, resident memory $(mib "$kb") MiB, $threads threads"
        times+=("$ms") rsss+=("$kb") thr+=("$threads")
    done
    echo "$name median: first window after $(median "${times[@]}") ms," \
        "resident memory $(mib "$(median "${rsss[@]}")") MiB, $(median "${thr[@]}") threads"
    exit 0
fi

shift
rounds=3 warm=0
while [ $# -gt 0 ]; do
    case $1 in
        --runs) rounds=${2:-}; shift 2 ;;
        --warm) warm=1; shift ;;
        *) break ;;
    esac
done
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "startup: --runs takes a positive count" >&2; exit 2; }
[ $# -ge 1 ] || { echo "usage: $0 --peers [--runs N] [--warm] PEER [PEER...]" >&2; exit 2; }
ours=${TOVRA_BIN:-$root/build/app/TovraLumo}
[ -x "$ours" ] || { echo "startup: $ours is not built" >&2; exit 2; }
# Ours twice: on the scene graph it picks (OpenGL where usable), and on the software one.
names=(TovraLumo TovraLumo-sw "$@")
commands=("$ours" "env QT_QUICK_BACKEND=software $ours")
for peer in "$@"; do
    path=$(command -v "$peer") || { echo "startup: peer $peer is not installed" >&2; exit 2; }
    commands+=("$path")
done

declare -A ms_of kb_of thr_of cpu_of
echo "$([ "$warm" = 1 ] && echo "warm" || echo "cold") starts; load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
for (( round = 1; round <= rounds; ++round )); do
    # Alternating within a round, so that a change in the machine's load hits every program alike.
    for i in "${!names[@]}"; do
        name=${names[$i]}
        # shellcheck disable=SC2086 # a command may carry its environment ("env VAR=value path")
        read -r ms kb threads cpu <<<"$(run_once "$idle_s" "$warm" ${commands[$i]})"
        if ! [[ "${ms:-}" =~ ^[0-9]+$ ]]; then
            echo "$name round $round: no window within 120 s" >&2
            exit 1
        fi
        printf '%-12s round %d: first window %5d ms, %4s MiB, %3d threads, idle CPU %s %% of a core (load %s)\n' \
            "$name" "$round" "$ms" "$(mib "$kb")" "$threads" "$(percent "$cpu")" \
            "$(cut -d' ' -f1 /proc/loadavg)"
        ms_of[$name]+="$ms " kb_of[$name]+="$kb " thr_of[$name]+="$threads " cpu_of[$name]+="$cpu "
    done
done

echo
echo "medians over $rounds rounds (load average at end: $(cut -d' ' -f1-3 /proc/loadavg)):"
declare -A med_ms med_kb med_thr med_cpu
for name in "${names[@]}"; do
    # shellcheck disable=SC2086 # the lists are space-separated numbers
    med_ms[$name]=$(median ${ms_of[$name]}) med_kb[$name]=$(median ${kb_of[$name]})
    # shellcheck disable=SC2086
    med_thr[$name]=$(median ${thr_of[$name]}) med_cpu[$name]=$(median ${cpu_of[$name]})
    printf '  %-12s first window %5d ms, %4s MiB, %3d threads, idle CPU %s %% of a core\n' \
        "$name" "${med_ms[$name]}" "$(mib "${med_kb[$name]}")" "${med_thr[$name]}" \
        "$(percent "${med_cpu[$name]}")"
done
for own in TovraLumo TovraLumo-sw; do
    for peer in "${names[@]:2}"; do
        echo "  $own / $peer: first window $(ratio "${med_ms[$own]}" "${med_ms[$peer]}")," \
            "memory $(ratio "${med_kb[$own]}" "${med_kb[$peer]}")," \
            "threads $(ratio "${med_thr[$own]}" "${med_thr[$peer]}")," \
            "idle CPU $(ratio "${med_cpu[$own]}" "${med_cpu[$peer]}")"
    done
done

# The targets, each against the peer that is leanest in that figure (the harder comparison).
leanest() {
    local -n figure=$1
    local best="" peer
    for peer in "${names[@]:2}"; do
        if [ -z "$best" ] || [ "${figure[$peer]}" -lt "${figure[$best]}" ]; then best=$peer; fi
    done
    echo "$best"
}
verdict() { if [ "$1" -eq 1 ]; then echo met; else echo MISSED; fi; }
fast=$(leanest med_ms) light=$(leanest med_kb) calm=$(leanest med_cpu) few=$(leanest med_thr)
echo
echo "targets, each against the leanest peer in that figure:"
echo "  first window <= 0.8 x $fast's: $(verdict $(( med_ms[TovraLumo] * 10 <= med_ms[$fast] * 8 )))"
echo "  memory at the sign-in screen <= 150 MiB: $(verdict $(( med_kb[TovraLumo] <= 150 * 1024 )))"
echo "  idle CPU <= $calm's + 0.5 % of a core: $(verdict $(( med_cpu[TovraLumo] <= med_cpu[$calm] + 5000 )))"
echo "  threads <= $few's: $(verdict $(( med_thr[TovraLumo] <= med_thr[$few] )))"
echo "  memory on the software scene graph <= $light's: $(verdict $(( med_kb[TovraLumo-sw] <= med_kb[$light] )))"
