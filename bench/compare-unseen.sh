#!/usr/bin/env bash
# What the clock costs while no one can see it, beside xclock in the same
# states. The clock and `xclock -analog -update 1` run side by side, each on
# a private Xvfb of its own with openbox as window manager, and the CPU a
# minute of each client and of each X server (and its picom, where one
# runs) is measured in one state after another:
#
#   bare X    visible, covered by an opaque window over the whole screen,
#             screen saver on, iconified
#   picom     visible, iconified
#   --no-seconds, visible: on bare X, then under picom
#
# Targets: in each hidden state the clock's own CPU at most 2 % of what it
# was visible in the same run, and its server's (with picom) no more than
# xclock's server's in the same state, so hiding the clock leaves its server
# with no work of its own; with --no-seconds, the clock's client, server and
# picom together no more than xclock's.
# At the end, when it is built, bench_wayland --unseen measures the native
# clock on a headless sway the same way: visible, under a fullscreen window,
# and with --no-seconds against xclock through Xwayland.
#
#   usage: bench/compare-unseen.sh [seconds]      (each state, 60 by default)
#   DIALCLOCK=path/to/dialclock overrides the clock's executable, and
#   BENCH_WAYLAND=path/to/bench_wayland the sway benchmark's; both are made
#   in build-bench by scripts/bench.sh.
set -euo pipefail

# shellcheck source=bench/support/processes.sh
. "$(dirname "$0")/support/processes.sh"
readonly duration="${1:-60}"
readonly build="$support_root/build-bench"
readonly clock="${DIALCLOCK:-$build/dialclock}"
readonly bench_wayland="${BENCH_WAYLAND:-$build/bench/bench_wayland}"
# What a client spends starting, or on the change of state (a repaint when
# the cover goes, the server's redrawing on iconifying), is not what is
# compared: each measured stretch opens this many seconds after the state
# was reached.
readonly settle_seconds=3
readonly hidden_percent_target=2
readonly no_seconds_ratio_target=1
readonly screen_size=1280x1024

if ! [[ "$duration" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [seconds]   (a whole number of seconds for each state, default 60)" >&2
    exit 2
fi

require "$clock" Xvfb:xvfb xclock:x11-apps xlogo:x11-apps openbox:openbox xdotool:xdotool xset:x11-xserver-utils
# The clock with --no-seconds wakes every ten seconds: a stretch of a few
# of them is needed for its figure to mean much.
if ((duration < 30)); then
    echo "note: stretches under 30 s make rough --no-seconds figures, the clock waking every 10 s" >&2
fi
composited=1
picom_available "the composited states are" || composited=0

begin_run compare-unseen

# The processes of the pair that runs now; set by start_pair.
clock_pid="" clock_server="" clock_picom="" clock_display=""
xclock_pid="" xclock_server="" xclock_picom="" xclock_display=""
# Each state's figures in ms a minute, by the state's label: the clients,
# and the servers with their picom.
declare -A clock_ms=() clock_server_ms=() xclock_ms=() xclock_server_ms=()
failures=0

# Starts a server for the clock and one for xclock, with openbox, and with
# picom when the first argument is "picom" ("bare" otherwise), then the
# clock with the further arguments on the one and xclock on the other, and
# waits until both windows show.
start_pair() {
    local managers=(openbox) display
    [[ "$1" == picom ]] && managers+=(picom)
    shift
    start_server clock "${managers[@]}"
    clock_server=$server_pid clock_picom=$manager_pid clock_display=$server_display
    start_server xclock "${managers[@]}"
    xclock_server=$server_pid xclock_picom=$manager_pid xclock_display=$server_display
    # The screen saver is only ever switched on by hand here: its timer
    # (ten minutes from the last input) would otherwise fall into the
    # stretches of a long run.
    for display in "$clock_display" "$xclock_display"; do
        DISPLAY="$display" xset s off
    done

    # The clock is told to use X11 even where the script runs on a Wayland
    # desktop, and keeps the place it remembers in a folder of the run's.
    env -u WAYLAND_DISPLAY -u WAYLAND_SOCKET DISPLAY="$clock_display" XDG_STATE_HOME="$workdir/state" \
        "$clock" "$@" >"$workdir/clock.log" 2>&1 &
    clock_pid=$!
    track "$clock_pid" "the clock" "$workdir/clock.log"
    DISPLAY="$xclock_display" xclock -analog -update 1 -geometry 600x600 >"$workdir/xclock.log" 2>&1 &
    xclock_pid=$!
    track "$xclock_pid"

    if ! DISPLAY="$clock_display" wait_until 10 xdotool search --onlyvisible --pid "$clock_pid" ||
        ! DISPLAY="$xclock_display" wait_until 10 xdotool search --onlyvisible --class xclock; then
        echo "a clock's window did not show within 10 s; the logs:" >&2
        tail -n 20 "$workdir"/*.log >&2
        exit 1
    fi
}

# The viewable windows of each clock, one id a line; empty when there is
# none, as when it is iconified.
clock_windows() {
    DISPLAY="$clock_display" xdotool search --onlyvisible --pid "$clock_pid" 2>/dev/null || true
}
xclock_windows() {
    DISPLAY="$xclock_display" xdotool search --onlyvisible --class xclock 2>/dev/null || true
}

# Both clocks iconified: no window of either is viewable any more.
both_iconified() {
    [[ -z "$(clock_windows)" && -z "$(xclock_windows)" ]]
}

iconify_both() {
    local window
    for window in $(clock_windows); do
        DISPLAY="$clock_display" xdotool windowminimize "$window"
    done
    for window in $(xclock_windows); do
        DISPLAY="$xclock_display" xdotool windowminimize "$window"
    done
    if ! wait_until 10 both_iconified; then
        echo "openbox did not iconify the clocks within 10 s" >&2
        exit 1
    fi
}

# Puts an opaque window over the whole of each screen; sets cover_pids.
# openbox frames it, so its frame's edges are the screen's.
cover_both() {
    local display
    cover_pids=()
    for display in "$clock_display" "$xclock_display"; do
        DISPLAY="$display" xlogo -geometry "$screen_size+0+0" >"$workdir/cover-${display#:}.log" 2>&1 &
        cover_pids+=($!)
        track $!
        if ! DISPLAY="$display" wait_until 10 xdotool search --onlyvisible --class xlogo; then
            echo "the covering window did not show on $display within 10 s" >&2
            exit 1
        fi
    done
}

uncover_both() {
    local pid
    for pid in "${cover_pids[@]}"; do
        stop_process "$pid"
    done
}

screen_saver_both() {
    local display
    for display in "$clock_display" "$xclock_display"; do
        DISPLAY="$display" xset s "$1"
    done
}

# The processes measured: the clients, the servers and, under picom, the
# compositing managers.
measured_pids() {
    echo "$clock_pid" "$clock_server" "$xclock_pid" "$xclock_server" $clock_picom $xclock_picom
}

# Reads the CPU seconds of every measured process into the associative
# array the first argument names; stops the run when one has ended, as its
# figures would mean nothing.
# shellcheck disable=SC2034,SC2004 # into names the caller's associative array.
read_measured() {
    local -n into="$1"
    local pid
    for pid in $(measured_pids); do
        if ! alive "$pid"; then
            echo "process $pid ended ($2); the logs:" >&2
            tail -n 20 "$workdir"/*.log >&2
            exit 1
        fi
        into[$pid]="$(cpu_seconds "$pid")"
    done
}

# ms a minute between two readings in CPU seconds.
per_minute() {
    awk -v a="$1" -v b="$2" -v d="$duration" 'BEGIN { printf "%.1f", (a - b) * 1000 * 60 / d }'
}

# Measures the state the pair is in now, after the settling time, and
# prints its row.
measure() {
    local label="$1" pid
    pause "$settle_seconds"
    declare -A before=() after=()
    read_measured before "$label"
    pause "$duration"
    read_measured after "$label"
    # A server's figure counts its picom too, which does the drawing its
    # clients' windows cause on a composited desktop.
    local clock_picom_ms=0 xclock_picom_ms=0
    if [[ -n "$clock_picom" ]]; then
        clock_picom_ms="$(per_minute "${after[$clock_picom]}" "${before[$clock_picom]}")"
        xclock_picom_ms="$(per_minute "${after[$xclock_picom]}" "${before[$xclock_picom]}")"
    fi
    clock_ms[$label]="$(per_minute "${after[$clock_pid]}" "${before[$clock_pid]}")"
    xclock_ms[$label]="$(per_minute "${after[$xclock_pid]}" "${before[$xclock_pid]}")"
    clock_server_ms[$label]="$(awk -v s="$(per_minute "${after[$clock_server]}" "${before[$clock_server]}")" \
        -v m="$clock_picom_ms" 'BEGIN { printf "%.1f", s + m }')"
    xclock_server_ms[$label]="$(awk -v s="$(per_minute "${after[$xclock_server]}" "${before[$xclock_server]}")" \
        -v m="$xclock_picom_ms" 'BEGIN { printf "%.1f", s + m }')"
    printf '  %-26s %9s %11s %11s %11s\n' "$label" "${clock_ms[$label]}" "${clock_server_ms[$label]}" \
        "${xclock_ms[$label]}" "${xclock_server_ms[$label]}"
}

# Prints, for a hidden state, the clock's CPU against its visible figure of
# the same run and its server's against xclock's server's; counts a miss.
judge_hidden() {
    local label="$1" visible="$2" verdict
    verdict="$(awk -v c="${clock_ms[$label]}" -v v="${clock_ms[$visible]}" \
        -v xc="${xclock_ms[$label]}" -v xv="${xclock_ms[$visible]}" \
        -v s="${clock_server_ms[$label]}" -v xs="${xclock_server_ms[$label]}" \
        -v target="$hidden_percent_target" -v label="$label" 'BEGIN {
        ok = 1
        if (v > 0) {
            p = 100 * c / v
            if (p > target) ok = 0
            line = sprintf("clock %.1f %% of visible (target at most %d %%: %s)", p, target,
                           p <= target ? "met" : "MISSED")
        } else {
            ok = 0
            line = "clock used no measurable CPU visible; run longer"
        }
        if (xv > 0)
            line = line sprintf(", xclock %.0f %%", 100 * xc / xv)
        if (s > xs) ok = 0
        printf "    %-24s %s;\n    %-24s its server %.1f against xclock'"'"'s %.1f ms/min (no more: %s)\n",
               label, line, "", s, xs, s <= xs ? "met" : "MISSED"
        exit !ok
    }')" || failures=$((failures + 1))
    echo "$verdict"
}

# Prints, for a --no-seconds state, the clock's client, server and picom
# against xclock's; counts a miss.
judge_no_seconds() {
    local label="$1" verdict
    verdict="$(awk -v c="${clock_ms[$label]}" -v s="${clock_server_ms[$label]}" \
        -v xc="${xclock_ms[$label]}" -v xs="${xclock_server_ms[$label]}" \
        -v target="$no_seconds_ratio_target" -v label="$label" 'BEGIN {
        clock = c + s; xclock = xc + xs
        if (xclock <= 0) {
            printf "    %-24s xclock used no measurable CPU; run longer\n", label
            exit 1
        }
        ratio = clock / xclock
        printf "    %-24s clock %.1f / xclock %.1f ms/min = %.2f (target at most %d: %s)\n",
               label, clock, xclock, ratio, target, ratio <= target ? "met" : "MISSED"
        exit !(ratio <= target)
    }')" || failures=$((failures + 1))
    echo "$verdict"
}

echo "The clock ($clock) and xclock, each on its own Xvfb ($screen_size) with openbox;"
echo "each state measured for $duration s after $settle_seconds s of settling."
echo "CPU a minute, ms/min ($(cpu_source $$)); a server's figure includes its picom:"
printf '  %-26s %9s %11s %11s %11s\n' "state" "clock" "its server" "xclock" "its server"

# The states are taken in an order that needs no undoing of the last one:
# the cover is taken away and the screen saver reset, but nothing is
# restored from the icon.
start_pair bare
measure "bare X, visible"
cover_both
measure "bare X, covered"
uncover_both
screen_saver_both activate
measure "bare X, screen saver"
screen_saver_both reset
iconify_both
measure "bare X, iconified"
stop_started

if ((composited)); then
    start_pair picom
    measure "picom, visible"
    iconify_both
    measure "picom, iconified"
    stop_started
fi

start_pair bare --no-seconds
measure "bare X, --no-seconds"
stop_started
if ((composited)); then
    start_pair picom --no-seconds
    measure "picom, --no-seconds"
    stop_started
fi

echo
echo "Hidden, against the same run's visible state:"
judge_hidden "bare X, covered" "bare X, visible"
judge_hidden "bare X, screen saver" "bare X, visible"
judge_hidden "bare X, iconified" "bare X, visible"
if ((composited)); then
    judge_hidden "picom, iconified" "picom, visible"
fi
echo "--no-seconds, visible, client + server (+ picom) against xclock's:"
judge_no_seconds "bare X, --no-seconds"
if ((composited)); then
    judge_no_seconds "picom, --no-seconds"
fi
echo "$failures target(s) missed."

# The same states on a headless sway, where it can run.
if [[ -x "$bench_wayland" ]]; then
    echo
    "$bench_wayland" --unseen "$duration"
else
    echo
    echo "note: $bench_wayland is not built, so the sway states are left out;" \
        "scripts/bench.sh builds it, then run it with --unseen $duration" >&2
fi
