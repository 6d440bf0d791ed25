# shellcheck shell=bash
# What the scripts that run the clock beside xclock share: checking for the
# programs they need, the folder of a run and the traps that clean up after
# it, reading the CPU a process has used, starting private X servers with a
# window manager or a compositing manager on them, and stopping everything
# that was started. Sourced.

# The top of the source tree, for the build command a message names.
support_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# shellcheck source=scripts/xvfb.sh
. "$support_root/scripts/xvfb.sh"

# Every process started and not yet stopped, each server before its
# clients; stop_started stops them in the reverse order, one at a time, so
# no client sees its server vanish while it shuts down.
started=()
# The processes that are to exit with status 0 when asked to stop, each
# with what to call it and its log, shown when it does not.
declare -A exit_name=() exit_log=()
# The background sleep that pause waits for, while it runs.
sleeper=""

# Adds a process to those stop_started stops. With a name and a log, its
# exit status is checked too.
track() {
    started+=("$1")
    if (($# == 3)); then
        exit_name[$1]="$2"
        exit_log[$1]="$3"
    fi
}

# Stops one process that track added: SIGTERM, and after five seconds
# SIGKILL for one that ignores it; then reaps it, and notes an exit status
# other than 0 of a process whose status is checked.
stop_process() {
    local pid="$1" status i kept=()
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    status=0
    wait "$pid" 2>/dev/null || status=$?
    # The clock closes its window on SIGTERM and exits with status 0;
    # anything else is worth a look.
    if [[ -n "${exit_name[$pid]:-}" && "$status" != 0 ]]; then
        echo "note: ${exit_name[$pid]} exited with status $status when asked to stop; its output:" >&2
        cat "${exit_log[$pid]}" >&2
    fi
    unset "exit_name[$pid]" "exit_log[$pid]"
    for i in "${started[@]}"; do
        [[ "$i" == "$pid" ]] || kept+=("$i")
    done
    started=("${kept[@]}")
}

stop_started() {
    while ((${#started[@]} > 0)); do
        stop_process "${started[-1]}"
    done
}

# Everything the script started, for its EXIT trap.
stop_all() {
    if [[ -n "$sleeper" ]]; then
        kill -TERM "$sleeper" 2>/dev/null || true
    fi
    stop_started
}

# Makes the run's folder, workdir, where the processes' logs go, and traps
# the script's end, also by Ctrl-C or SIGTERM, to stop everything started
# and remove the folder.
begin_run() {
    workdir="$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")"
    trap 'stop_all; rm -rf "$workdir"' EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
}

# Stops the script, saying what to install or build, unless the clock (the
# first argument) is built and every program the others name, each as
# PROGRAM:PACKAGE, is on PATH.
require() {
    local clock_path="$1" entry program package missing=0
    shift
    for entry in "$@"; do
        program="${entry%%:*}" package="${entry#*:}"
        if ! command -v "$program" >/dev/null; then
            echo "$program not found: it comes with the package $package (apt-get install $package)" >&2
            missing=1
        fi
    done
    if [[ ! -x "$clock_path" ]]; then
        echo "the clock $clock_path is not built; build it with" >&2
        echo "  bash $support_root/scripts/bench.sh" >&2
        echo "or name another with DIALCLOCK=path" >&2
        missing=1
    fi
    ((missing == 0)) || exit 1
}

# Whether picom is on PATH; without it, a note that what the argument
# names is left out.
picom_available() {
    command -v picom >/dev/null && return 0
    echo "note: picom not found (apt-get install picom): $1 left out" >&2
    return 1
}

clk_tck="$(getconf CLK_TCK)"

# CPU seconds a process has used so far, all its threads together. The
# scheduler's own count, the first field of /proc/PID/task/TID/schedstat,
# is in nanoseconds; /proc/PID/stat counts whole clock ticks (10 ms), and
# xclock spends only a few of them a minute, which would make the ratio
# jump by a tenth from one tick more or less. Where the kernel keeps no
# schedstat, fields 14 and 15 of /proc/PID/stat (user plus system, in
# ticks) are read instead; the command name (field 2) may hold spaces, so
# fields are counted after its closing parenthesis.
cpu_seconds() {
    local task total=0 ran stat
    if [[ -r "/proc/$1/task/$1/schedstat" ]]; then
        for task in /proc/"$1"/task/*/schedstat; do
            read -r ran _ <"$task" 2>/dev/null || continue
            total=$((total + ran))
        done
        awk -v ns="$total" 'BEGIN { printf "%.4f", ns / 1e9 }'
        return
    fi
    stat="$(<"/proc/$1/stat")"
    stat="${stat##*) }"
    # After the name, field 3 comes first, so utime and stime are the 12th
    # and 13th words.
    awk -v tck="$clk_tck" '{ printf "%.2f", ($12 + $13) / tck }' <<<"$stat"
}

cpu_source() {
    if [[ -r "/proc/$1/task/$1/schedstat" ]]; then
        echo "run time from /proc/PID/task/*/schedstat, in ns"
    else
        echo "user + system from /proc/PID/stat, in clock ticks"
    fi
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

# Runs the command every tenth of a second until it succeeds (status 0) or
# the seconds have passed (status 1).
wait_until() {
    local seconds="$1"
    shift
    for _ in $(seq $((seconds * 10))); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# Starts a private Xvfb of 1280x1024, with what the further arguments ask
# on it: "openbox" (a window manager, which iconifying a window needs; its
# start is awaited) and "picom" (a compositing manager, whose start is not:
# the caller's settling covers it). Sets server_pid, server_display and
# manager_pid (picom's, empty without). The logs are NAME.log,
# NAME-openbox.log and NAME-picom.log in workdir.
start_server() {
    local name="$1" extra
    shift
    start_xvfb 1280x1024 "$workdir/$name.log" || exit 1
    server_pid=$xvfb_pid
    server_display=$xvfb_display
    track "$server_pid"
    manager_pid=""
    for extra in "$@"; do
        case "$extra" in
        openbox)
            DISPLAY="$server_display" openbox --sm-disable >"$workdir/$name-openbox.log" 2>&1 &
            track $!
            # openbox sets the number of desktops on the root window once
            # it manages the screen; windows mapped from then on are its.
            if ! DISPLAY="$server_display" wait_until 10 xdotool get_num_desktops; then
                echo "openbox did not start on $server_display; its output:" >&2
                cat "$workdir/$name-openbox.log" >&2
                exit 1
            fi
            ;;
        picom)
            DISPLAY="$server_display" picom --backend xrender --config /dev/null >"$workdir/$name-picom.log" 2>&1 &
            manager_pid=$!
            track "$manager_pid"
            ;;
        *)
            echo "start_server: unknown manager '$extra'" >&2
            exit 2
            ;;
        esac
    done
}
