#!/usr/bin/env bash
# The history of a headless monitor whose data log already holds 30 days (10 ns offsets and a
# single 5 us spike, an hour of holdover): read in beside the main loop, the spike the maximum
# of one bucket of 2,000, and in headless chromium /history and /stability draw their charts
# (each trace's colour on the canvases, the spike on the 30-day range, the range buttons, a
# drag to zoom and a double-click back, the deviations with their error bars). Meanwhile the
# monitor polls 3 s apart as it always does, and /metrics stays promtool-clean.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/web_lib.sh"
log="$work/rivo.csv"
check() { python3 "$here_web/history_check.py" "$@"; }

python3 "$here_web/history_log.py" "$log" 30 "$(date +%s)" >/dev/null || fail "no log written"
start_sim --scenario steady
write_settings 12
from=$(sim_time)
start_headless --http 127.0.0.1:0 --log "$log"
wait_view
check wait-log "$url" 60 || fail "the log's past was not read in"
say "30 days read in"
check spike "$url" || fail "/history.json lost the spike"
check pages "$url" "$out" || fail "the history pages do not draw as they should"
curl -sf "$url/metrics" >"$out/metrics.txt" || fail "no /metrics"
promtool check metrics <"$out/metrics.txt" || fail "/metrics is not promtool-clean"
grep -E '^rivo_(holdover_seconds|holdover_episodes_total|lock_losses_total|history_locked_ratio|allan_deviation\{tau="60"\}) ' \
    "$out/metrics.txt" || fail "the history's metrics are missing"
# Three more commands, and five at least: the polling check wants four periods, however fast
# the pages were drawn.
want=$(($(commands | wc -l) + 3))
wait_commands $((want < 5 ? 5 : want)) 30
to=$(sim_time)
stop_monitor TERM
check_polling "$from" "$to" 0.05 4 || fail "the monitor did not poll 3 s apart while the history was read and drawn"
say "PASS"
