#!/usr/bin/env bash
# Runs the clock and xclock side by side, each on a private Xvfb of its own,
# for the same stretch of time, and compares the CPU each costs: the client
# and the X server that draws for it. Also reports the clock's resident size.
#
#   usage: bench/compare-xclock.sh [seconds]      (default 60)
#   DIALCLOCK=path/to/dialclock overrides the clock's executable, which is
#   build-bench/dialclock (made by scripts/bench.sh) by default.
#
# Targets: the clock, client plus server, within 8 times xclock's CPU in the
# same run; the clock's resident size under 16 MB.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/xvfb.sh
. "$root/scripts/xvfb.sh"
readonly root
readonly duration="${1:-60}"
readonly clock="${DIALCLOCK:-$root/build-bench/dialclock}"
# CPU a process spends starting (fonts, the first face, xkbcomp for the
# servers) is not what is compared: the measured window opens this many
# seconds after both clients have started.
readonly settle_seconds=3
readonly cpu_ratio_target=8
readonly rss_target_kb=$((16 * 1024))

if ! [[ "$duration" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [seconds]   (a whole number of seconds, default 60)" >&2
    exit 2
fi

missing=0
if ! command -v Xvfb >/dev/null; then
    echo "Xvfb not found: it comes with the package xvfb (apt-get install xvfb)" >&2
    missing=1
fi
if ! command -v xclock >/dev/null; then
    echo "xclock not found: it comes with the package x11-apps (apt-get install x11-apps)" >&2
    missing=1
fi
if [[ ! -x "$clock" ]]; then
    echo "the clock $clock is not built; build it with" >&2
    echo "  bash $root/scripts/bench.sh" >&2
    echo "or name another with DIALCLOCK=path" >&2
    missing=1
fi
((missing == 0)) || exit 1

workdir="$(mktemp -d "${TMPDIR:-/tmp}/compare-xclock.XXXXXX")"
# Every process started here, each server before its client; they are
# stopped in the reverse order, one at a time, so no client sees its server
# vanish while it shuts down.
started=()
clock_pid=""
sleeper=""

cleanup() {
    local i pid status
    if [[ -n "$sleeper" ]]; then
        kill -TERM "$sleeper" 2>/dev/null || true
    fi
    for ((i = ${#started[@]} - 1; i >= 0; i--)); do
        pid="${started[i]}"
        kill -TERM "$pid" 2>/dev/null || true
        # A process that ignores SIGTERM gets five seconds, then SIGKILL.
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
        status=0
        wait "$pid" 2>/dev/null || status=$?
        # The clock closes its window on SIGTERM and exits with status 0;
        # anything else is worth a look.
        if [[ "$pid" == "$clock_pid" && "$status" != 0 ]]; then
            echo "note: the clock exited with status $status when asked to stop; its output:" >&2
            cat "$workdir/clock.log" >&2
        fi
    done
    rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

clk_tck="$(getconf CLK_TCK)"

# CPU seconds a process has used so far, user plus system: fields 14 and 15
# of /proc/PID/stat in clock ticks. The command name (field 2) may hold
# spaces, so fields are counted after its closing parenthesis.
cpu_seconds() {
    local stat
    stat="$(<"/proc/$1/stat")"
    stat="${stat##*) }"
    # After the name, field 3 comes first, so utime and stime are the 12th
    # and 13th words.
    awk -v tck="$clk_tck" '{ printf "%.2f", ($12 + $13) / tck }' <<<"$stat"
}

resident_kb() {
    awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"
}

# Sleeps in the background and waits for it, as a trapped signal ends the
# wait builtin at once but would wait for a sleep in the foreground.
pause() {
    sleep "$1" &
    sleeper=$!
    wait "$sleeper"
    sleeper=""
}

alive() {
    kill -0 "$1" 2>/dev/null
}

# Starts a private Xvfb; sets server_pid and server_display.
start_server() {
    local name="$1"
    start_xvfb 1280x1024 "$workdir/$name.log" || exit 1
    server_pid=$xvfb_pid
    server_display=$xvfb_display
    started+=("$server_pid")
}

start_server clock
clock_server_pid="$server_pid" clock_display="$server_display"
start_server xclock
xclock_server_pid="$server_pid" xclock_display="$server_display"

DISPLAY="$clock_display" "$clock" >"$workdir/clock.log" 2>&1 &
clock_pid=$!
started+=("$clock_pid")
DISPLAY="$xclock_display" xclock -analog -update 1 -geometry 600x600 >"$workdir/xclock.log" 2>&1 &
xclock_pid=$!
started+=("$xclock_pid")

pause "$settle_seconds"
for pid in "$clock_pid" "$xclock_pid"; do
    if ! alive "$pid"; then
        echo "a client ended early; its output:" >&2
        cat "$workdir/clock.log" "$workdir/xclock.log" >&2
        exit 1
    fi
done

pids=("$clock_pid" "$clock_server_pid" "$xclock_pid" "$xclock_server_pid")
declare -A before after
for pid in "${pids[@]}"; do
    before[$pid]="$(cpu_seconds "$pid")"
done
rss_start="$(resident_kb "$clock_pid")"

echo "Running the clock ($clock, on $clock_display) and xclock (on $xclock_display) for $duration s..."
pause "$duration"

for pid in "${pids[@]}"; do
    if ! alive "$pid"; then
        echo "process $pid ended during the run; the logs:" >&2
        cat "$workdir"/*.log >&2
        exit 1
    fi
    after[$pid]="$(cpu_seconds "$pid")"
done
rss_end="$(resident_kb "$clock_pid")"

used() {
    awk -v a="${after[$1]}" -v b="${before[$1]}" 'BEGIN { printf "%.2f", a - b }'
}

clock_client="$(used "$clock_pid")"
clock_server="$(used "$clock_server_pid")"
xclock_client="$(used "$xclock_pid")"
xclock_server="$(used "$xclock_server_pid")"

echo
echo "CPU seconds over $duration s (user + system, from /proc/PID/stat; startup left out):"
printf '  %-28s %8s\n' "clock client" "$clock_client" "clock's X server" "$clock_server" \
    "xclock client" "$xclock_client" "xclock's X server" "$xclock_server"
awk -v cc="$clock_client" -v cs="$clock_server" -v xc="$xclock_client" -v xs="$xclock_server" \
    -v d="$duration" -v target="$cpu_ratio_target" 'BEGIN {
    clock = cc + cs; xclock = xc + xs
    printf "  %-28s %8.2f  (%.2f%% of one CPU)\n", "clock, client + server", clock, 100 * clock / d
    printf "  %-28s %8.2f  (%.2f%% of one CPU)\n", "xclock, client + server", xclock, 100 * xclock / d
    if (xclock > 0) {
        ratio = clock / xclock
        printf "  ratio clock / xclock        %8.2f  (target within %dx: %s)\n", ratio, target,
               ratio <= target ? "met" : "MISSED"
    } else {
        print "  ratio clock / xclock        undefined: xclock used no measurable CPU; run longer"
    }
}'
echo
echo "Resident size of the clock (VmRSS): $rss_start kB at the start, $rss_end kB at the end" \
    "(target under $rss_target_kb kB: $( ((rss_end < rss_target_kb && rss_start < rss_target_kb)) && echo met || echo MISSED))"
