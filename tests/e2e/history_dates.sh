#!/usr/bin/env bash
# A 30-day data log with one row dated 2058 and one dated 1999 among its rows, as a machine
# without a real-time clock or an NTP step leaves them: after a restart the history holds the
# 30 days in time order, ranges within them find their reports, and held.set_aside counts the
# two rows kept out.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/web_lib.sh"
log="$work/rivo.csv"

rows=$(python3 "$here_web/history_log.py" "$work/plain.csv" 29.99 "$(($(date +%s) - 60))") || fail "no log written"
half=$((rows / 2 + 1))
{
    head -n "$half" "$work/plain.csv"
    echo '2058-06-01T12:00:00.036Z,1,"2058-06-01 12:00:00 UTC",4,"LOCKED",10,5,19750,8,11,8,11,12,1'
    echo '1999-06-01T12:00:00.036Z,2,"1999-06-01 12:00:00 UTC",4,"LOCKED",10,5,19750,8,11,8,11,12,1'
    tail -n +"$((half + 1))" "$work/plain.csv"
} >"$log"
start_sim --scenario steady
write_settings 12
start_headless --http 127.0.0.1:0 --log "$log"
wait_view
python3 "$here_web/history_check.py" wait-log "$url" 60 || fail "the log's past was not read in"
python3 "$here_web/history_check.py" set-aside "$url" 1 1 "$rows" || fail "the history did not set the two rows aside"
stop_monitor TERM
say "PASS"
