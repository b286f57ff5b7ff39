#!/usr/bin/env bash
# Every page of the view fits a window 1280 px wide, measured in headless chromium: /, /history,
# /stability and /events of a headless monitor whose data log holds two days (so the axes cross
# a day) with an hour of holdover, its events read back from the same rows. No page is wider
# than the window and no table reaches past it (one may scroll in a box of its own); the check
# also finds a table made too wide on purpose. The screenshots are left in the case's folder.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/web_lib.sh"
log="$work/rivo.csv"

python3 "$here_web/history_log.py" "$log" 2 "$(date +%s)" >/dev/null || fail "no log written"
start_sim --scenario holdover --start-at 840
write_settings 12
start_headless --http 127.0.0.1:0 --log "$log"
wait_view
python3 "$here_web/history_check.py" wait-log "$url" 60 || fail "the log's past was not read in"
web_check wait-reports "$url" 1 60
python3 "$here_web/history_check.py" fits "$url" "$out" || fail "a page does not fit 1280 px"
stop_monitor TERM
say "PASS"
