#!/usr/bin/env bash
# A data log that cannot be written (/dev/full) never stops or slows the monitor: it keeps
# polling on time and says so once on standard error. When the log's path is pointed at a good
# file and the monitor gets SIGHUP (as log rotation does), it writes there again and says how
# many reports were lost: those before the first one in the good file.
. "$(dirname "$0")/lib.sh"

start_sim --scenario steady
write_settings 12
ln -s /dev/full "$work/log.csv"
start_monitor --log "$work/log.csv"
wait_commands 7 60
said=$(grep -c "cannot write the data log" "$out/monitor.err" || true)
[ "$said" = 1 ] || fail "the failing log was mentioned $said times: $(cat "$out/monitor.err")"

ln -sfn "$out/good.csv" "$work/log.csv"
kill -HUP "$monitor_pid"
deadline=$((SECONDS + 30))
while [ "$(wc -l <"$out/good.csv" 2>/dev/null || echo 0)" -lt 2 ]; do
    kill -0 "$monitor_pid" 2>/dev/null || fail "rivo-monitor ended after SIGHUP"
    [ $SECONDS -lt $deadline ] || fail "nothing reached the good log within 30 s"
    sleep 0.2
done
wait_commands 10 30
keys Escape
wait_monitor_exit 10
[ "$monitor_status" -eq 0 ] || fail "rivo-monitor ended with status $monitor_status"

head -n 1 "$out/good.csv" | grep -q '^host_time_utc,report,' || fail "the new log has no header row"
first_report=$(sed -n 2p "$out/good.csv" | cut -d, -f2)
lost=$(sed -n 's/.* is written again; \([0-9]*\) records\{0,1\} w[ae]re\{0,1\} lost$/\1/p' "$out/monitor.err")
[ -n "$lost" ] || fail "no count of lost reports: $(cat "$out/monitor.err")"
[ "$lost" -eq $((first_report - 1)) ] ||
    fail "$lost reports said lost, but the good log starts at report $first_report"

# Polling went on at its period throughout: every command 3 s after the one before.
commands | awk '$1 != "linefeed" && $2 >= 0 {
        if (n++ && ($1 - last < 2.8 || $1 - last > 3.4)) { printf "FAIL: %.3f s between commands\n", $1 - last; bad = 1 }
        last = $1
    } END { exit bad }' || fail "polling was not on time"
say "PASS: said once, $lost reports lost before report $first_report, polling on time; stderr: $(tr '\n' '|' <"$out/monitor.err")"
