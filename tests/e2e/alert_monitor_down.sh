#!/usr/bin/env bash
# What the shipped rules and the guide's Alertmanager route tell when things stop, with a real
# Prometheus and Alertmanager and a webhook on loopback (the rules' waits made short:
# RivoMonitorDown 3 s, the receiver's 5 s; the monitor's silence limit 9 s, above the 6 s
# between status reports). One receiver,
# rivo-sim's holdover scenario joined 100 s before the sky is lost, mute for its first 30 s:
#   1. the receiver never answers from the monitor's start: ReceiverSilent fires; it answers:
#      ReceiverSilent resolves;
#   2. the monitor killed with SIGKILL while locked: RivoMonitorDown fires, and no lock alert;
#      the monitor started again: RivoMonitorDown resolves;
#   3. in holdover, ReceiverLockLost fires; the monitor killed with SIGKILL: RivoMonitorDown
#      fires, the lock alert goes on firing in Prometheus, and nothing "resolved" reaches the
#      webhook for it.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/web_lib.sh"
here=$(cd "$(dirname "$0")" && pwd)
rules_source="$here/../../doc/rivo-alerts.yml"
guide="$here/../../doc/being-told.md"

hooks="$out/webhook.jsonl"
start_webhook "$hooks"

# The guide's route, its waits made short and its webhook this one.
awk '/^```yaml$/ { inside = 1; first = 1; next }
     /^```$/ { inside = 0; keep = 0; next }
     inside && first { first = 0; keep = ($0 == "# alertmanager.yml"); next }
     inside && keep' "$guide" |
    sed -e "s|url: http://127.0.0.1:8080/alert|url: http://127.0.0.1:$hook_port/|" \
        -e 's/group_wait: 30s/group_wait: 1s\n  group_interval: 1s/' >"$out/alertmanager.yml"
grep -q "127.0.0.1:$hook_port" "$out/alertmanager.yml" || fail "the guide's route has no webhook to point here"
grep -q "inhibit_rules" "$out/alertmanager.yml" || fail "the guide's route inhibits nothing"
start_alertmanager "$out/alertmanager.yml"

for wait in 'for: 1m' 'for: 5m' 'for: 10m'; do
    grep -q "^        $wait\$" "$rules_source" || fail "the shipped rules have no '$wait' any more"
done
sed -e 's/^        for: 1m$/        for: 3s/' -e 's/^        for: 5m$/        for: 5s/' \
    -e 's/^        for: 10m$/        for: 5s/' "$rules_source" >"$out/rivo-alerts.yml"
promtool check rules "$out/rivo-alerts.yml" >/dev/null || fail "the rendered rules do not check"

view_port=$(free_port)
start_sim --scenario holdover --start-at 800 --fault silence@0:30
write_settings 12
monitor_args=(--http "127.0.0.1:$view_port" --silent-after 9 --name roof)
start_headless "${monitor_args[@]}"
wait_view
start_prometheus "$out/rivo-alerts.yml" "127.0.0.1:$alert_port"

# notified ALERT STATUS [AFTER_S]: the first webhook notice of ALERT in STATUS received after
# AFTER_S (seconds since 1970), as "RECEIVED_S STARTS_AT ENDS_AT".
notified() {
    python3 - "$hooks" "$1" "$2" "${3:-0}" <<'PY'
import json, sys
for line in open(sys.argv[1]):
    hook = json.loads(line)
    if hook["rivo_received_s"] < float(sys.argv[4]):
        continue
    for alert in hook["alerts"]:
        if alert["labels"].get("alertname") == sys.argv[2] and alert["status"] == sys.argv[3]:
            print("%.3f %s %s" % (hook["rivo_received_s"], alert["startsAt"], alert.get("endsAt", "")))
            sys.exit(0)
sys.exit(1)
PY
}
wait_notified() {
    local deadline=$((SECONDS + $3))
    until notified "$1" "$2" "${4:-0}" >"$out/notice.txt"; do
        [ $SECONDS -lt $deadline ] || { cat "$hooks"; tail "$out/alertmanager.log" "$out/prometheus.log"; fail "no $2 $1 within $3 s"; }
        sleep 0.3
    done
    say "webhook: $1 $2 ($(cut -d' ' -f2- "$out/notice.txt"))"
    echo "$(sim_time) $1 $2" >>"$out/table.txt"
}
# firing_in_prometheus ALERT: Prometheus holds ALERT as firing now.
firing_in_prometheus() {
    prometheus_query "ALERTS{alertname=\"$1\",alertstate=\"firing\"}" | grep -q '"result":\[{'
}
# kill_monitor: SIGKILL, and waits for it to be gone.
kill_monitor() {
    kill -KILL "$monitor_pid"
    wait "$monitor_pid" 2>/dev/null || true
    monitor_pid=""
    echo "$(sim_time) monitor killed ($1)" >>"$out/table.txt"
    say "SIGKILL to rivo-monitor ($1)"
}
: >"$out/table.txt"

# 1. Never answered since start, then answering.
wait_notified ReceiverSilent firing 60
[ "$(awk -v t="$(sim_time)" 'BEGIN { print (t < 30) }')" = 1 ] || fail "ReceiverSilent fired only after the receiver answered"
wait_notified ReceiverSilent resolved 60
notified ReceiverLockLost firing >/dev/null && fail "the lock alert fired for a locked receiver"

# 2. Killed while locked.
web_check wait-reports "$url" 3 30
killed_s=$(now_s)
kill_monitor "locked"
wait_notified RivoMonitorDown firing 40 "$killed_s"
sleep 3
notified ReceiverLockLost firing >/dev/null && fail "a lock alert fired for a monitor killed while locked"
start_headless "${monitor_args[@]}"
wait_view
wait_notified RivoMonitorDown resolved 40 "$killed_s"

# 3. In holdover, killed.
wait_notified ReceiverLockLost firing 150
held_s=$(now_s)
kill_monitor "in holdover"
wait_notified RivoMonitorDown firing 40 "$held_s"
sleep 15
firing_in_prometheus ReceiverLockLost || fail "the lock alert stopped firing when the monitor died"
if notified ReceiverLockLost resolved >"$out/resolved.txt"; then
    cat "$hooks"
    fail "the webhook was told the lock alert resolved: $(cat "$out/resolved.txt")"
fi
say "15 s after RivoMonitorDown: ReceiverLockLost still firing in Prometheus, no resolved notice"
echo "$(sim_time) ReceiverLockLost still firing, no resolved notice" >>"$out/table.txt"
say "what happened (seconds since the simulator started):"
cat "$out/table.txt"
say "PASS"
