#!/usr/bin/env bash
# Standard error into a pipe nobody reads, with a hook that prints more than the pipe holds at
# every event (--silent-after 1 makes an event at every report): the polls keep their period
# within 5 ms, the hook's output is cut at 64 KB a command, once the pipe is read the monitor
# says how many lines it dropped, and with the pipe full again SIGTERM ends it within a second.
# Usage: stderr_unread.sh [RUN_S] (60 s unread by default; 600 for the ten-minute run).
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/web_lib.sh"
run_s=${1:-60}

# 200 KB of lines of 100 characters at every event.
printf '#!/bin/sh\nhead -c 200000 /dev/zero | tr "\\000" x | fold -w 100\n' >"$work/prints"
chmod +x "$work/prints"
fifo="$work/stderr.fifo"
mkfifo "$fifo"
exec 7<>"$fifo"  # held open here and never read: the pipe fills and stays full
# bytes_waiting: what the pipe holds now.
bytes_waiting() {
    python3 -c 'import array, fcntl, termios; b = array.array("i", [0]); fcntl.ioctl(0, termios.FIONREAD, b); print(b[0])' <&7
}

start_sim --scenario steady
write_settings 12
: >"$out/monitor.err"
(cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY "$RIVO_MONITOR" --headless \
    --on-event "$work/prints" --silent-after 1) >"$out/monitor.out" 2>"$fifo" &
monitor_pid=$!
started=$(sim_time)
sleep 10
waiting=$(bytes_waiting)
say "the pipe holds $waiting bytes, unread"
[ "$waiting" -ge 60000 ] || fail "standard error did not fill the pipe: $waiting bytes"
sleep "$((run_s - 10))"
kill -0 "$monitor_pid" 2>/dev/null || fail "rivo-monitor ended"
until_s=$(sim_time)
check_polling "$(awk -v s="$started" 'BEGIN { print s + 9 }')" "$until_s" 0.005 \
    "$((run_s / 3 - 5))" || fail "standard error that nobody reads moved the polls"

# Read at last: the lines dropped meanwhile are counted, and each command's output is cut.
cat <&7 >"$out/monitor.err" &
reader_pid=$!
trap 'status=$?; kill "$reader_pid" 2>/dev/null || true; (exit $status); cleanup' EXIT
wait_said 'standard error was not read; [0-9]* lines were dropped' 20
wait_said 'on-event receiver_[a-z]*: [0-9]* more bytes of its output dropped (the first 64 KB are passed on)' 30
say "$(grep -m1 'standard error was not read' "$out/monitor.err")"
kill "$reader_pid"
wait "$reader_pid" 2>/dev/null || true
trap cleanup EXIT
lines=$(grep -c '^rivo-monitor: on-event receiver_[a-z]*: x' "$out/monitor.err" || true)
say "$lines lines of the hook's output read"

# Full again, and the stop is as quick as ever.
sleep 5
waiting=$(bytes_waiting)
[ "$waiting" -ge 60000 ] || fail "the pipe did not fill again: $waiting bytes"
stop_timed TERM
say "SIGTERM with the pipe full ended rivo-monitor after $took_s s, status $monitor_status"
[ "$monitor_status" -eq 0 ] || fail "the stop ended with status $monitor_status"
kill -TERM "$sim_pid"; wait "$sim_pid" || true; sim_pid=""
say "PASS"
