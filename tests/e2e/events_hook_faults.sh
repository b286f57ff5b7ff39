#!/usr/bin/env bash
# --on-event commands that misbehave never touch the polls: one that is not executable is refused
# at start with status 1; one that fails has its status said; one that hangs, with a flood of
# events queued behind it (--silent-after 1 makes the receiver silent and answering again at
# every report), leaves the polls 3 s apart within 10 ms.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/web_lib.sh"

printf '#!/bin/sh\nexit 0\n' >"$work/not-executable"
chmod 644 "$work/not-executable"
set +e
(cd "$work" && env -u DISPLAY "$RIVO_MONITOR" --headless --port /dev/null \
    --on-event "$work/not-executable") >"$out/refused.out" 2>"$out/refused.err"
status=$?
set -e
[ "$status" -eq 1 ] || fail "a command that is not executable: status $status, not 1"
grep -q "^rivo-monitor: --on-event $work/not-executable: not executable" "$out/refused.err" ||
    fail "no clear message for the command that is not executable: $(cat "$out/refused.err")"
[ ! -s "$out/refused.out" ] || fail "something on standard output"

printf '#!/bin/sh\necho "failing for $RIVO_EVENT"\nexit 3\n' >"$work/fails"
printf '#!/bin/sh\necho $$ >"%s/hangs.pid"\nexec sleep 600\n' "$work" >"$work/hangs"
chmod +x "$work/fails" "$work/hangs"

start_sim --scenario steady
write_settings 12
start_headless --on-event "$work/fails"
wait_said 'on-event started: exited with status 3' 20
grep -q '^rivo-monitor: on-event started: failing for started$' "$out/monitor.err" ||
    fail "the command's output is not passed on prefixed: $(cat "$out/monitor.err")"
stop_monitor TERM

started=$(sim_time)
start_headless --on-event "$work/hangs" --silent-after 1
wait_said 'receiver_silent: ' 30
sleep 45
events=$(grep -c '^rivo-monitor: receiver_\(silent\|answering\): ' "$out/monitor.err" || true)
say "$events silent and answering events while the first command hangs"
[ "$events" -ge 8 ] || fail "too few events to make a flood: $events"
until_s=$(sim_time)
# At a stop the commands in hand get 5 s (the stopping event's own), then the hanging one is
# killed and the rest dropped.
kill -TERM "$monitor_pid"
wait_monitor_exit 10
[ "$monitor_status" -eq 0 ] || fail "the stop ended with status $monitor_status"
sleep 0.5
! kill -0 "$(cat "$work/hangs.pid")" 2>/dev/null || fail "the hanging command outlived the monitor"
kill -TERM "$sim_pid"; wait "$sim_pid" || true; sim_pid=""
# The simulator's byte record is whole once it has ended.
check_polling "$(awk -v s="$started" 'BEGIN { print s + 9 }')" "$until_s" 0.010 12 ||
    fail "a hanging command and a flood moved the polls"
say "PASS"
