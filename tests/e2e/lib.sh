# Shared by the end-to-end cases: each runs inside its own X display (xvfb-run -a), starts
# rivo-sim on a pseudo-terminal and rivo-monitor against it in a fresh working folder, and
# looks at the window and the simulator's byte record. The programs come in through
# RIVO_MONITOR, RIVO_SIM and RIVO_CHECK; RIVO_E2E_OUT is where the captures and logs go.
set -euo pipefail

: "${RIVO_MONITOR:?path of rivo-monitor}" "${RIVO_SIM:?path of rivo-sim}"
: "${RIVO_CHECK:?path of rivo_e2e_check}"
# In a sanitized build: leave out the window system's own leaks (lsan.supp), quietly.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
out=${RIVO_E2E_OUT:-$(mktemp -d /tmp/rivo-e2e-out.XXXXXX)}
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d /tmp/rivo-e2e.XXXXXX)
record="$out/record.txt"
sim_pid=""
monitor_pid=""
window=""
sim_started_s=$(date +%s.%N)  # until the simulator starts: since the case began

readonly kWindowTitle="rivo - receiver status monitor"
# How long a stop signal may take to end the monitor, to the process's end: a second. A
# sanitized build adds LeakSanitizer's scan of the heap as the process exits, which is no part
# of the monitor's stop: 0.2 to 0.9 s on a loaded machine, against 0.02 s without it. The
# plain build holds the monitor to the second.
stop_limit_s=1
[ -z "${RIVO_SANITIZED:-}" ] || stop_limit_s=2

say() { echo "[$(printf '%7.2f' "$(sim_time)")] $*"; }
fail() {
    say "FAIL: $*"
    echo "captures and logs: $out"
    exit 1
}

cleanup() {
    local status=$?
    trap - EXIT
    if [ -n "$monitor_pid" ] && kill -0 "$monitor_pid" 2>/dev/null; then
        kill -TERM "$monitor_pid" 2>/dev/null || true
        wait "$monitor_pid" 2>/dev/null || true
    fi
    if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
        kill -TERM "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT

now_s() { date +%s.%N; }
# Seconds since the simulator started, in the time base of its record.
sim_time() { awk -v now="$(now_s)" -v start="$sim_started_s" 'BEGIN { printf "%.3f", now - start }'; }

# start_sim ARGS...: rivo-sim with its link in the working folder and its record in $out.
start_sim() {
    sim_started_s=$(now_s)
    "$RIVO_SIM" --link "$work/ttyRIVO" --record-bytes "$record" "$@" >"$out/sim.out" 2>"$out/sim.err" &
    sim_pid=$!
    for _ in $(seq 100); do
        [ -s "$out/sim.out" ] && return 0
        kill -0 "$sim_pid" 2>/dev/null || { cat "$out/sim.err"; fail "rivo-sim did not start"; }
        sleep 0.05
    done
    fail "rivo-sim printed no link path"
}

# restart_sim ARGS...: rivo-sim stopped and started again on the same link with ARGS, its new
# output in $out/sim2.*; the monitor finds its port gone and opens it again. The byte record
# (and so the polls it shows) ends with the first simulator.
restart_sim() {
    kill -TERM "$sim_pid"
    wait "$sim_pid" || true
    "$RIVO_SIM" --link "$work/ttyRIVO" "$@" >"$out/sim2.out" 2>"$out/sim2.err" &
    sim_pid=$!
}

# write_settings [INTERVAL_S [DELAY_S]]: RIVO.SET naming the simulator's link, CR LF line ends.
write_settings() {
    printf '"%s"\r\n9600\r\n%s\r\n%s\r\n0\r\n' "$(head -n 1 "$out/sim.out")" "${1:-12}" \
        "${2:-0.05}" >"$work/RIVO.SET"
}

# start_monitor [OPTIONS...]: rivo-monitor in the working folder; waits for its window.
start_monitor() {
    (cd "$work" && exec "$RIVO_MONITOR" "$@") >"$out/monitor.out" 2>"$out/monitor.err" &
    monitor_pid=$!
    local deadline=$((SECONDS + 60))  # a loaded machine starts SDL slowly
    while [ $SECONDS -lt $deadline ]; do
        window=$(xdotool search --name "$kWindowTitle" 2>/dev/null | head -n 1 || true)
        [ -n "$window" ] || window=$(xdotool search --pid "$monitor_pid" 2>/dev/null | head -n 1 || true)
        [ -n "$window" ] && return 0
        kill -0 "$monitor_pid" 2>/dev/null || { cat "$out/monitor.err"; fail "rivo-monitor ended early"; }
        sleep 0.05
    done
    # Leave what the X server had, to tell a slow start from a window under another name.
    {
        xwininfo -root -tree
        echo "windows of pid $monitor_pid: $(xdotool search --pid "$monitor_pid" 2>&1 | tr '\n' ' ')"
        ls -la /tmp/.X11-unix /tmp/.X*-lock
    } >"$out/windows.txt" 2>&1 || true
    fail "no monitor window appeared (display $DISPLAY; its windows are in $out/windows.txt)"
}

# capture NAME: the window as $out/NAME.png.
capture() {
    import -window "$window" "$out/$1.png" 2>>"$out/import.err" || fail "could not capture the window"
}

# keys ARGS...: xdotool key names (Escape, Return, s, 3, ...) typed into the window.
keys() {
    xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
    xdotool key --delay 80 "$@"
}

# wait_monitor_exit TIMEOUT_S: waits for the monitor to end; sets monitor_status.
wait_monitor_exit() {
    local deadline=$((SECONDS + $1))
    while kill -0 "$monitor_pid" 2>/dev/null; do
        [ $SECONDS -lt "$deadline" ] || fail "rivo-monitor did not end within $1 s"
        sleep 0.1
    done
    set +e
    wait "$monitor_pid"
    monitor_status=$?
    set -e
    monitor_pid=""
}

# stop_timed SIGNAL: sends SIGNAL to the monitor and fails unless it ends within stop_limit_s;
# sets took_s (to its end, to the hundredth of a second) and monitor_status.
stop_timed() {
    local sent_s
    sent_s=$(now_s)
    kill -"$1" "$monitor_pid"
    while kill -0 "$monitor_pid" 2>/dev/null; do
        awk -v now="$(now_s)" -v sent="$sent_s" -v limit=$stop_limit_s 'BEGIN { exit !(now - sent < limit) }' ||
            fail "rivo-monitor still runs $stop_limit_s s after SIG$1"
        sleep 0.02
    done
    took_s=$(awk -v now="$(now_s)" -v sent="$sent_s" 'BEGIN { printf "%.3f", now - sent }')
    set +e
    wait "$monitor_pid"
    monitor_status=$?
    set -e
    monitor_pid=""
}

# wait_said TEXT TIMEOUT_S: until the monitor's standard error holds TEXT (a grep pattern).
wait_said() {
    local deadline=$((SECONDS + $2))
    until grep -q "$1" "$out/monitor.err"; do
        kill -0 "$monitor_pid" 2>/dev/null || fail "rivo-monitor ended: $(cat "$out/monitor.err")"
        [ $SECONDS -lt $deadline ] || fail "not said within $2 s: $1 (standard error: $(cat "$out/monitor.err"))"
        sleep 0.2
    done
}

# commands: the record as commands (see rivo_e2e_check).
commands() { "$RIVO_CHECK" commands "$record"; }

# wait_commands N TIMEOUT_S: until the record holds N complete commands.
wait_commands() {
    local deadline=$((SECONDS + $2))
    while [ "$(commands | awk '$2 >= 0 && $1 != "linefeed"' | wc -l)" -lt "$1" ]; do
        [ $SECONDS -lt "$deadline" ] || { commands; fail "fewer than $1 commands within $2 s"; }
        sleep 0.2
    done
}
