#!/usr/bin/env bash
# ESC ends rivo-monitor with status 0 and nothing on its output; the receiver then finds its
# line closed: it can open the link itself again (the monitor holds the port exclusively while
# it runs) and the monitor sends nothing more.
. "$(dirname "$0")/lib.sh"

start_sim --scenario steady
write_settings 12
start_monitor
wait_commands 2 30
keys Escape
wait_monitor_exit 10
[ "$monitor_status" -eq 0 ] || fail "rivo-monitor ended with status $monitor_status after ESC"
[ ! -s "$out/monitor.out" ] && [ ! -s "$out/monitor.err" ] ||
    fail "rivo-monitor printed something on its way out: $(cat "$out/monitor.out" "$out/monitor.err")"
xdotool search --name "$kWindowTitle" >/dev/null 2>&1 && fail "the window is still there"

# The far side of the pseudo-terminal is free again: opening it succeeds.
link=$(head -n 1 "$out/sim.out")
exec 7<>"$link" || fail "the port is still held after the monitor ended"
exec 7>&-
bytes_before=$(wc -l <"$record")
sleep 4  # longer than a poll period: a monitor still polling would have sent a query
bytes_after=$(wc -l <"$record")
[ "$bytes_before" -eq "$bytes_after" ] || fail "bytes reached the receiver after ESC"
say "PASS: status 0, window gone, port closed"
