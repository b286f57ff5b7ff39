#!/usr/bin/env bash
# The Prometheus path end to end: a real Prometheus scrapes a headless monitor and evaluates
# the shipped alert rules (a copy whose ReceiverLockLost waits 5 s, not 10 minutes), a real
# Alertmanager routes what fires to a webhook receiver on loopback. rivo-sim's holdover
# scenario, joined a minute before the receiver loses the sky: the lock-lost alert reaches the
# webhook once the monitor has drawn holdover, and its resolution once the receiver (the
# simulator started again where it is about to relock) is locked again. Meanwhile the
# monitor polls on time.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/web_lib.sh"
here=$(cd "$(dirname "$0")" && pwd)
rules_source="$here/../../doc/rivo-alerts.yml"
log="$work/rivo.csv"

# The receiving end: every notification Alertmanager sends, one JSON object a line.
hooks="$out/webhook.jsonl"
start_webhook "$hooks"

cat >"$out/alertmanager.yml" <<YML
route:
  receiver: webhook
  group_by: [alertname]
  group_wait: 1s
  group_interval: 1s
  repeat_interval: 1h
receivers:
  - name: webhook
    webhook_configs:
      - url: http://127.0.0.1:$hook_port/
        send_resolved: true
YML
start_alertmanager "$out/alertmanager.yml"

# The shipped rules, but for the lock-lost alert's wait.
grep -q '^        for: 10m$' "$rules_source" || fail "the shipped rules' lock-lost wait is not 10m any more"
sed 's/^        for: 10m$/        for: 5s/' "$rules_source" >"$out/rivo-alerts.yml"
promtool check rules "$out/rivo-alerts.yml" >/dev/null || fail "the rendered rules do not check"

start_sim --scenario holdover --start-at 840
write_settings 12
start_headless --http 127.0.0.1:0 --log "$log"
wait_view
web_check wait-reports "$url" 1 40
polls_from=$(sim_time)

start_prometheus "$out/rivo-alerts.yml" "127.0.0.1:$alert_port"

# notification STATUS: the first webhook line with the lock-lost alert in that status.
notification() {
    python3 - "$hooks" "$1" <<'PY'
import json, sys
for line in open(sys.argv[1]):
    hook = json.loads(line)
    for alert in hook["alerts"]:
        if alert["labels"].get("alertname") == "ReceiverLockLost" and alert["status"] == sys.argv[2]:
            print(alert["status"], alert["startsAt"], alert.get("endsAt", ""))
            sys.exit(0)
sys.exit(1)
PY
}
wait_notification() {
    local deadline=$((SECONDS + $2))
    until notification "$1" >"$out/$1.txt"; do
        [ $SECONDS -lt $deadline ] || { cat "$hooks"; tail "$out/alertmanager.log" "$out/prometheus.log"; fail "no $1 lock-lost notification within $2 s"; }
        kill -0 "$monitor_pid" 2>/dev/null || fail "rivo-monitor ended"
        sleep 0.5
    done
}
# rows_at CODE: the data log's complete rows at that lock code.
rows_at() { awk -F, -v code="$1" 'NR > 1 && $4 == code && $NF == 1' "$log" | wc -l; }

# Locked for a minute: nothing fires.
sleep 20
[ "$(rows_at 4)" -gt 0 ] || fail "no locked report before the holdover"
notification firing >/dev/null && fail "the lock-lost alert fired while the receiver was locked"
wait_notification firing 150
say "Alertmanager sent: $(cat "$out/firing.txt")"
[ "$(rows_at 2)" -gt 0 ] || fail "the alert fired before the monitor drew a holdover report"
notification resolved >/dev/null && fail "the alert was resolved while the receiver holds over"

# The receiver just before it locks again: the simulator started anew where its holdover
# ends (the monitor meanwhile finds its port gone and opens it again).
polls_to=$(sim_time)
restart_sim --scenario holdover --start-at 2085
wait_notification resolved 150
say "Alertmanager sent: $(cat "$out/resolved.txt")"
# Resolved by Prometheus (endsAt) no sooner than the first locked report after the holdover.
python3 - "$log" "$(cut -d' ' -f3 "$out/resolved.txt")" <<'PY' || fail "the alert resolved before the monitor drew lock again"
import csv, datetime, sys
def seconds(text):
    text = text.rstrip("Z")[:26]
    return datetime.datetime.fromisoformat(text).replace(tzinfo=datetime.timezone.utc).timestamp()
rows = [r for r in csv.DictReader(open(sys.argv[1])) if r["complete"] == "1"]
held = max(i for i, r in enumerate(rows) if r["lock_code"] != "4")
relocked = [r for r in rows[held + 1:] if r["lock_code"] == "4"]
assert relocked, "no locked report after the holdover"
first = seconds(relocked[0]["host_time_utc"])
ends = seconds(sys.argv[2])
print("relocked at %s, alert resolved %.1f s later" % (relocked[0]["host_time_utc"], ends - first))
assert ends >= first, (ends, first)
PY
stop_monitor TERM
check_polling "$polls_from" "$polls_to" 0.01 || fail "the monitor did not poll on time"
say "PASS"
