#!/usr/bin/env bash
# Runs the clock and xclock side by side, each on a private Xvfb of its own,
# for the same stretch of time, and compares the CPU each costs: the client
# and the X server that draws for it. Twice: on bare X servers, then with a
# compositing manager (picom) on each, whose CPU then counts too. Also
# reports the clock's resident size.
#
#   usage: bench/compare-xclock.sh [seconds]      (default 60)
#   DIALCLOCK=path/to/dialclock overrides the clock's executable, which is
#   build-bench/dialclock (made by scripts/bench.sh) by default.
#
# Targets: on bare X servers the clock, client plus server, within 5 times
# xclock's CPU in the same run; under picom the clock, client, server and
# picom, within 3 times xclock's three; the clock's resident size under
# 16 MB. Without picom the composited case is left out, with a note.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench/support/processes.sh
. "$root/bench/support/processes.sh"
readonly root
readonly duration="${1:-60}"
readonly clock="${DIALCLOCK:-$root/build-bench/dialclock}"
# CPU a process spends starting (fonts, the first face, xkbcomp for the
# servers) is not what is compared: the measured window opens this many
# seconds after both clients have started.
readonly settle_seconds=3
readonly cpu_ratio_target=5
readonly composited_ratio_target=3
readonly rss_target_kb=$((16 * 1024))

if ! [[ "$duration" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [seconds]   (a whole number of seconds, default 60)" >&2
    exit 2
fi

require "$clock" Xvfb:xvfb xclock:x11-apps
composited=1
picom_available "the composited case is" || composited=0

begin_run compare-xclock

# Measures one case: "bare" X servers, or "composited" ones with picom.
measure() {
    local case_name="$1" with_manager=0
    [[ "$case_name" == composited ]] && with_manager=1

    local managers=()
    ((with_manager)) && managers=(picom)
    start_server clock "${managers[@]}"
    local clock_server_pid="$server_pid" clock_display="$server_display" clock_manager_pid="$manager_pid"
    start_server xclock "${managers[@]}"
    local xclock_server_pid="$server_pid" xclock_display="$server_display" xclock_manager_pid="$manager_pid"

    DISPLAY="$clock_display" "$clock" >"$workdir/clock.log" 2>&1 &
    local clock_pid=$!
    track "$clock_pid" "the clock" "$workdir/clock.log"
    DISPLAY="$xclock_display" xclock -analog -update 1 -geometry 600x600 >"$workdir/xclock.log" 2>&1 &
    local xclock_pid=$!
    track "$xclock_pid"

    pause "$settle_seconds"
    local pids=("$clock_pid" "$clock_server_pid" "$xclock_pid" "$xclock_server_pid")
    if ((with_manager)); then
        pids+=("$clock_manager_pid" "$xclock_manager_pid")
    fi
    local pid
    for pid in "${pids[@]}"; do
        if ! alive "$pid"; then
            echo "a process ended early; the logs:" >&2
            cat "$workdir"/*.log >&2
            exit 1
        fi
    done

    declare -A before after
    for pid in "${pids[@]}"; do
        before[$pid]="$(cpu_seconds "$pid")"
    done
    local rss_start rss_end
    rss_start="$(resident_kb "$clock_pid")"

    echo "Running the clock ($clock, on $clock_display) and xclock (on $xclock_display) for $duration s," \
        "$([[ $case_name == bare ]] && echo "on bare X servers" || echo "each under picom")..."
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
        awk -v a="${after[$1]}" -v b="${before[$1]}" 'BEGIN { printf "%.3f", a - b }'
    }
    local clock_client clock_server xclock_client xclock_server clock_manager=0 xclock_manager=0
    clock_client="$(used "$clock_pid")"
    clock_server="$(used "$clock_server_pid")"
    xclock_client="$(used "$xclock_pid")"
    xclock_server="$(used "$xclock_server_pid")"
    if ((with_manager)); then
        clock_manager="$(used "$clock_manager_pid")"
        xclock_manager="$(used "$xclock_manager_pid")"
    fi

    echo
    echo "CPU seconds over $duration s, $case_name ($(cpu_source "$clock_pid"); startup left out):"
    printf '  %-28s %8s\n' "clock client" "$clock_client" "clock's X server" "$clock_server"
    ((with_manager)) && printf '  %-28s %8s\n' "clock's picom" "$clock_manager"
    printf '  %-28s %8s\n' "xclock client" "$xclock_client" "xclock's X server" "$xclock_server"
    ((with_manager)) && printf '  %-28s %8s\n' "xclock's picom" "$xclock_manager"
    local what="client + server" target="$cpu_ratio_target"
    ((with_manager)) && what="all three" target="$composited_ratio_target"
    awk -v cc="$clock_client" -v cs="$clock_server" -v cm="$clock_manager" \
        -v xc="$xclock_client" -v xs="$xclock_server" -v xm="$xclock_manager" \
        -v d="$duration" -v target="$target" -v what="$what" -v composited="$with_manager" 'BEGIN {
        clock = cc + cs + cm; xclock = xc + xs + xm
        printf "  %-28s %8.3f  (%.2f%% of one CPU)\n", "clock, " what, clock, 100 * clock / d
        printf "  %-28s %8.3f  (%.2f%% of one CPU)\n", "xclock, " what, xclock, 100 * xclock / d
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
    stop_started
}

measure bare
if ((composited)); then
    echo
    measure composited
fi
