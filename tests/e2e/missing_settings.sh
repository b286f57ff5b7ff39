#!/usr/bin/env bash
# Without RIVO.SET the monitor shows the fatal report below its intro text ("File not found",
# then "Hit any key to return to system"), names the failure on standard error, and ends with
# a non-zero status at the next key.
. "$(dirname "$0")/lib.sh"

start_monitor  # in an empty working folder
found=""
for _ in $(seq 50); do
    capture report
    if found=$("$RIVO_CHECK" text "$out/report.png" 15 "Hit any key to return to system"); then
        break
    fi
    sleep 0.1
done
echo "$found"
[[ "$found" == found* ]] || fail "the window never showed \"Hit any key to return to system\""
"$RIVO_CHECK" text "$out/report.png" 15 "File not found" || fail "the window does not show \"File not found\""
"$RIVO_CHECK" text "$out/report.png" 1 "Press ESC to quit..." 9 ||
    fail "the intro text is not standing above the report"
kill -0 "$monitor_pid" 2>/dev/null || fail "rivo-monitor did not wait for a key"

keys space
wait_monitor_exit 10
[ "$monitor_status" -ne 0 ] || fail "rivo-monitor ended with status 0 after a fatal error"
grep -q "File not found" "$out/monitor.err" ||
    fail "standard error does not name the failure: $(cat "$out/monitor.err")"
say "PASS: report shown, status $monitor_status, stderr: $(cat "$out/monitor.err")"
