#!/usr/bin/env bash
# logrotate's copytruncate while the monitor runs: the data log and the session record are
# copied away and cut to nothing under it. Both start with their header again, rivo-stats
# reads the log, rivo-sim replays the record, and a restart's history reads the log in.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/web_lib.sh"
: "${RIVO_STATS:?path of rivo-stats}"
log="$work/rivo.csv"
session="$work/session.txt"

start_sim --scenario steady
write_settings 12
start_headless --http 127.0.0.1:0 --log "$log" --record "$session"
wait_view
web_check wait-reports "$url" 2 60
for file in "$log" "$session"; do
    cp "$file" "$file.1" && truncate -s0 "$file"
done
say "copied and truncated the log and the record"
web_check wait-reports "$url" 4 60
stop_monitor TERM
kill -TERM "$sim_pid"
wait "$sim_pid" || true

head -n 1 "$log" | grep -q '^host_time_utc,' || fail "the log does not start with its header: $(head -n 1 "$log")"
head -n 1 "$session" | grep -q '^# rivo session record 1, by rivo-monitor ' ||
    fail "the record does not start with its header line: $(head -n 1 "$session")"
rows=$(grep -vc '^host_time_utc,' "$log")
[ "$rows" -ge 2 ] || fail "only $rows rows after the truncation"
"$RIVO_STATS" "$log" >"$out/stats.txt" 2>"$out/stats.err" || fail "rivo-stats refused the log: $(cat "$out/stats.err")"
say "rivo-stats read the log's $rows rows"

start_sim --replay "$session"
sleep 1
kill -0 "$sim_pid" 2>/dev/null || fail "rivo-sim refused the record: $(cat "$out/sim.err")"
write_settings 12
start_headless --http 127.0.0.1:0 --log "$log"
wait_view
python3 "$here_web/history_check.py" wait-log "$url" 30 || fail "the log's past was not read in after the restart"
python3 "$here_web/history_check.py" covers "$url" "$(sed -n '2s/,.*//p' "$log")" "$rows" ||
    fail "the restart's history does not hold the truncated log's rows"
stop_monitor TERM
say "PASS"
