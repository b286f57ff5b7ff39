#!/usr/bin/env bash
# A crowd of cheap connections that never finish a request: slow-header clients, clients that
# send one byte and reconnect, idle connections, all at once, while a real Prometheus scrapes
# /metrics every second. Good requests for /status.json and /metrics are answered at once (a
# median under 50 ms, none over a second), Prometheus misses no scrape, the monitor polls 3 s
# apart within 10 ms and its memory stays flat.
#
#   web_flood.sh [SLOW ONE_BYTE IDLE SECONDS POLL_TOLERANCE_S]
#
# With no arguments, the short case of the test suite: 100 slow, 40 one-byte and 400 idle
# clients for 15 s, and polling within 50 ms, as the suite runs on small, busy machines;
# bench/web_flood runs it at full size (500, 200 and 2,000 for a minute, polling within 10 ms).
#
# The costly floods (bench/web_flood's other cases) are asked for in the environment:
#   RIVO_FLOOD_ARGS          more of web_flood.py's clients (--loop, --never-read, --burst ...)
#   RIVO_FLOOD_HISTORY_DAYS  a data log of that many days read in first (--log, --history-days)
#   RIVO_FLOOD_PIN           the processor the monitor is pinned to (all its threads)
#   RIVO_FLOOD_MEDIAN_MS     the median asked of /status.json and /metrics (50 by default)
#   RIVO_FLOOD_AFTER_S       the resident memory read again this long after the flood, when
#                            the view has been idle (its kept answers past their minute)
#   RIVO_FLOOD_TLS           1: the view over TLS behind a login (--web-config); the crowd
#                            stays in the handshake, the probes and Prometheus log in
# With a history, the memory is judged against its bound, 64 MB beside what the history holds
# (40 bytes a report in the store, 8 in the stability figures' series), instead of staying
# flat.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/web_lib.sh"

slow=${1:-100}
one_byte=${2:-40}
idle=${3:-400}
seconds=${4:-15}
poll_tolerance_s=${5:-0.050}
export RIVO_SANITIZED="${RIVO_SANITIZED:-}"

history_days=${RIVO_FLOOD_HISTORY_DAYS:-}
median_ms=${RIVO_FLOOD_MEDIAN_MS:-50}
memory_bound_kb=""
if [ -n "$history_days" ]; then
    log="$work/rivo.csv"
    rows=$(python3 "$here_web/history_log.py" "$log" "$history_days" "$(($(date +%s) - 30))") || fail "no log written"
    memory_bound_kb=$((65536 + rows * 48 / 1024))
    say "a log of $history_days days: $rows reports; memory bound $memory_bound_kb kB"
    serve_scenario steady --log "$log" --history-days "$(awk -v d="$history_days" 'BEGIN { printf "%d", d < 366 ? d + 1 : 366 }')"
    python3 "$here_web/history_check.py" wait-log "$url" 600 || fail "the log's past was not read in"
elif [ "${RIVO_FLOOD_TLS:-}" = 1 ]; then
    make_tls_files
    web_config s3cret >"$work/web.yml"
    prometheus_password=s3cret
    start_sim --scenario steady
    write_settings 12
    start_headless --http 127.0.0.1:0 --web-config web.yml
    wait_view
    deadline=$((SECONDS + 40))
    until curl -sf --cacert "$work/ca.pem" -u prometheus:s3cret "$url/status.json" |
        grep -q '"reports":[1-9]'; do
        [ $SECONDS -lt $deadline ] || fail "no report within 40 s"
        sleep 0.5
    done
    RIVO_FLOOD_ARGS="--tls $work/ca.pem --login prometheus:s3cret ${RIVO_FLOOD_ARGS:-}"
else
    serve_scenario steady
fi
if [ -n "${RIVO_FLOOD_PIN:-}" ]; then
    taskset -a -c -p "$RIVO_FLOOD_PIN" "$monitor_pid" >/dev/null || fail "cannot pin the monitor"
    say "the monitor's threads pinned to processor $RIVO_FLOOD_PIN"
fi
start_prometheus
# Until Prometheus has scraped the view once.
deadline=$((SECONDS + 30))
until prometheus_query 'up{job="rivo"}' 2>/dev/null | grep -q '"value":\[[0-9.]*,"1"\]'; do
    [ $SECONDS -lt $deadline ] || { tail "$out/prometheus.log"; fail "Prometheus did not scrape the view"; }
    sleep 0.5
done

load_from=$(sim_time)
# The flood runs at a lower priority: on a machine with few free processors its own work would
# otherwise delay the simulator and the monitor as any busy program does, whatever the view
# does; what is measured is what the flood makes the monitor do.
nice -n 10 python3 "$here_web/web_flood.py" "$url" "$out/flood.json" --slow "$slow" --one-byte "$one_byte" \
    --idle "$idle" --seconds "$seconds" --pid "$monitor_pid" ${RIVO_FLOOD_ARGS:-} || fail "the flood did not run"
load_to=$(sim_time)
# The scrapes of the flood's seconds, each up (1) or missed (0).
window=$(awk -v s="$seconds" 'BEGIN { printf "%d", s - 1 }')
scrapes=$(prometheus_query "count_over_time(up{job=\"rivo\"}[${window}s])")
good=$(prometheus_query "sum_over_time(up{job=\"rivo\"}[${window}s])")
slowest=$(prometheus_query "max_over_time(scrape_duration_seconds{job=\"rivo\"}[${window}s])")
after_kb=""
if [ -n "${RIVO_FLOOD_AFTER_S:-}" ]; then
    sleep "$RIVO_FLOOD_AFTER_S"
    after_kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$monitor_pid/status")
fi
wait_commands $(($(commands | wc -l) + 2)) 20
stop_monitor TERM
# Every figure is printed before the case is judged.
polling=on_time
check_polling "$load_from" "$load_to" "$poll_tolerance_s" "$(awk -v s="$seconds" 'BEGIN { printf "%d", s / 3 - 1 }')" || polling=late

python3 - "$out/flood.json" "$scrapes" "$good" "$slowest" "$window" "$median_ms" "$memory_bound_kb" "$after_kb" <<'PY' || fail "the view was blinded by the flood"
import json, os, sys
report = json.load(open(sys.argv[1]))
value = lambda answer: float(json.loads(answer)["data"]["result"][0]["value"][1])
scrapes, good, slowest, window = value(sys.argv[2]), value(sys.argv[3]), value(sys.argv[4]), int(sys.argv[5])
median_ms, bound_kb = float(sys.argv[6]), int(sys.argv[7]) if sys.argv[7] else 0
after_kb = int(sys.argv[8]) if len(sys.argv) > 8 and sys.argv[8] else None
print("Prometheus: %d scrapes in the last %d s of the flood, %d of them good, the slowest %.3f s"
      % (scrapes, window, good, slowest))
bad = []
for name in ("status_json", "metrics"):
    figures = report[name]
    if figures["unanswered"] or figures.get("median_ms", 1e9) >= median_ms or figures.get("worst_ms", 1e9) >= 1000:
        bad.append("%s: %s" % (name, figures))
if good != scrapes or scrapes < window - 1:
    bad.append("Prometheus missed scrapes: %d good of %d in %d s" % (good, scrapes, window))
if os.environ.get("RIVO_SANITIZED"):
    print("memory not judged: the sanitizers keep freed memory in quarantine")
elif bound_kb:
    print("resident memory: %d kB at first, %d at the peak, %d at the end; bound %d kB"
          % (report["vmrss_kb_first"], report["vmrss_kb_peak"], report["vmrss_kb_last"], bound_kb))
    if report["vmrss_kb_peak"] > bound_kb:
        bad.append("memory past its bound: %d kB at the peak, bound %d" % (report["vmrss_kb_peak"], bound_kb))
    if after_kb is not None:
        print("resident memory %s s after the flood: %d kB" % (os.environ.get("RIVO_FLOOD_AFTER_S"), after_kb))
        if after_kb > bound_kb:
            bad.append("memory past its bound after the flood: %d kB" % after_kb)
elif report["vmrss_kb_peak"] - report["vmrss_kb_first"] > 8192:
    bad.append("memory grew: %d kB at first, %d at the peak" % (report["vmrss_kb_first"], report["vmrss_kb_peak"]))
for line in bad:
    print("FAIL: " + line)
sys.exit(1 if bad else 0)
PY
[ "$polling" = on_time ] || fail "the monitor did not poll on time under the flood"
say "PASS"
