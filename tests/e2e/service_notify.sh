#!/usr/bin/env bash
# The real monitor under a notify socket as systemd gives one (NOTIFY_SOCKET, WATCHDOG_USEC):
# READY once it polls, the lock state as STATUS, a ping every quarter of the watchdog's time from
# its main loop (which passes at least once a second), none while the process is held, and
# STOPPING at SIGTERM. Usage: service_notify.sh
. "$(dirname "$0")/lib.sh"

socket="$work/notify.socket"
# The manager's end: each datagram as a line "SECONDS TEXT" (line ends in it as |).
python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind(sys.argv[1])
with open(sys.argv[2], "w") as out:
    while True:
        text = s.recv(4096).decode(errors="replace").replace("\n", "|")
        out.write("%.3f %s\n" % (time.time(), text))
        out.flush()
' "$socket" "$out/notify.txt" &
reader_pid=$!
trap 'status=$?; kill "$reader_pid" 2>/dev/null || true; (exit $status); cleanup' EXIT
until [ -S "$socket" ]; do sleep 0.05; done

start_sim --scenario steady
write_settings 12
: >"$out/monitor.err"
(cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY NOTIFY_SOCKET="$socket" \
    WATCHDOG_USEC=2000000 "$RIVO_MONITOR" --headless) >"$out/monitor.out" 2>"$out/monitor.err" &
monitor_pid=$!
deadline=$((SECONDS + 40))
until grep -q 'STATUS=LOCKED, ' "$out/notify.txt" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "no READY and lock state within 40 s: $(cat "$out/notify.txt")"
    sleep 0.2
done
head -1 "$out/notify.txt" | grep -q ' READY=1|STATUS=waiting for the first status report$' ||
    fail "the first message is not READY: $(head -1 "$out/notify.txt")"
sleep 3
# Held: no ping comes while the process stops, and they come again once it goes on.
kill -STOP "$monitor_pid"
held=$(now_s)
sleep 3
resumed=$(now_s)
kill -CONT "$monitor_pid"
sleep 3
stop_timed TERM
sleep 0.3
kill "$reader_pid" 2>/dev/null || true
tail -1 "$out/notify.txt" | grep -q ' STOPPING=1|STATUS=stopping: SIGINT or SIGTERM$' ||
    fail "the last message is not STOPPING: $(tail -1 "$out/notify.txt")"
awk -v held="$held" -v resumed="$resumed" '
    $2 != "WATCHDOG=1" { next }
    { n++ }
    $1 > held + 0.3 && $1 < resumed { printf "FAIL: a ping at %.3f while held\n", $1; bad = 1 }
    last && ($1 <= held || last >= resumed) && $1 - last > 1.9 {
        printf "FAIL: %.3f s between pings\n", $1 - last; bad = 1 }
    { last = $1 }
    $1 > resumed { after++ }
    END {
        printf "%d pings, at most 1.9 s apart (the watchdog is 2 s), %d after the hold\n", n, after
        exit (bad || n < 10 || after < 3) ? 1 : 0 }' "$out/notify.txt" || fail "the pings did not keep to their time (awk status $?)"
kill -TERM "$sim_pid"; wait "$sim_pid" || true; sim_pid=""
say "PASS"
