#!/usr/bin/env bash
# The monitor restarted in the middle of a holdover. rivo-sim's holdover scenario, joined 50 s
# before the sky is lost, mute from 10 s to 30 s and its adapter pulled at 38 s for 4 s, so
# that the first run tells every kind of event it can before the restart (started, silent,
# answering, port lost and back, lock lost, stopping). Stopped 20 s into the holdover and
# started again at once with the same data log, events file, view and broker:
#   - the first MQTT state after the restart carries the holdover's length, counted from the
#     data log's past, before any report of the new run;
#   - /events.json lists the events from before the restart, every kind, beside the new ones.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/web_lib.sh"
. "$(dirname "$0")/mqtt_lib.sh"
start_broker
subscribe "$out/state.txt" rivo/roof/state

start_sim --scenario holdover --start-at 850 --fault silence@10:20 --fault hangup@38:4
write_settings 12
view_port=$(free_port)
args=(--name roof --mqtt "127.0.0.1:$broker_port" --http "127.0.0.1:$view_port"
      --log "$work/rivo.csv" --events "$work/events.jsonl" --silent-after 9)
start_headless "${args[@]}"
wait_view

wait_event() {
    local deadline=$((SECONDS + $2))
    until grep -q "\"event\":\"$1\"" "$work/events.jsonl" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || { cat "$work/events.jsonl"; fail "no $1 within $2 s"; }
        kill -0 "$monitor_pid" 2>/dev/null || fail "rivo-monitor ended: $(cat "$out/monitor.err")"
        sleep 0.3
    done
}
wait_event lock_lost 120
lost_s=$(sim_time)
sleep 20
stop_monitor TERM
restarted_s=$(now_s)
say "restarted 20 s into the holdover"
start_headless "${args[@]}"
wait_view
sleep 2
metrics_holdover=$(curl -sf "$url/metrics" | awk '$1 == "rivo_holdover_seconds" { print $2 }')
events_json=$(curl -sf "$url/events.json")
web_check wait-reports "$url" 1 40
sleep 1
stop_monitor TERM
cp "$work/events.jsonl" "$out/events.jsonl"

python3 - "$out/state.txt" "$restarted_s" "$metrics_holdover" "$events_json" "$work/events.jsonl" <<'PY' || fail "the restart lost the holdover or the past events"
import json, sys
restarted = float(sys.argv[2])
states = []
for line in open(sys.argv[1]):
    received, _, payload = line.rstrip("\n").split(" ", 2)
    states.append((float(received), json.loads(payload)))
before = [doc for t, doc in states if t < restarted]
after = [(t, doc) for t, doc in states if t >= restarted]
assert after, "no state after the restart"
t, first = after[0]
print("last state before the restart: holdover_s %s, reports %d" % (before[-1]["holdover_s"], before[-1]["reports"]))
print("first state after the restart (%.2f s after it): holdover_s %s, reports %d, receiver_answering %s, started_utc %s" % (
    t - restarted, first["holdover_s"], first["reports"], first["receiver_answering"], first["started_utc"]))
print("rivo_holdover_seconds just after the restart: %s" % sys.argv[3])
assert first["reports"] == 0 and first["last_report"] is None, first
assert first["holdover_s"] >= 14 and first["holdover_s"] >= before[-1]["holdover_s"], first
assert abs(first["holdover_s"] - float(sys.argv[3])) < 0.5, (first["holdover_s"], sys.argv[3])
listed = [e["event"] for e in json.loads(sys.argv[4])["events"]][::-1]  # oldest first
print("/events.json after the restart, oldest first:", " ".join(listed))
# Every kind the first run told is there, before the second run's start.
assert listed.count("started") == 2 and listed[-1] == "started", listed
past = listed[:-1]
for name in ["started", "receiver_silent", "receiver_answering", "port_lost", "port_back",
             "lock_lost", "stopping"]:
    assert name in past, "%s missing from %s" % (name, listed)
assert past[0] == "started" and past[-1] == "stopping", listed
file_names = [json.loads(l)["event"] for l in open(sys.argv[5])]
print("events file:", " ".join(file_names))
PY
say "PASS"
