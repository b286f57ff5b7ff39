#!/usr/bin/env bash
# rivo-sim's holdover scenario end to end on MQTT's event topic, read with mosquitto_sub from a
# real broker: joined 20 s before the receiver loses the sky, then (the simulator started again
# where it is about to relock) recovering and locked again. With --notify-after 10 the topic
# carries started, lock_lost, state_changed and lock_regained in that order, each the very
# object the events file holds; the port's blip while the simulator restarts (port_lost and
# port_back within the hold) is in the events file and not on the topic. started, which is not
# held, is on the broker within a second. The polls stay 3 s apart within 10 ms.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/web_lib.sh"
. "$(dirname "$0")/mqtt_lib.sh"
events="$work/events.jsonl"
topic=rivo/roof/event
start_broker
subscribe "$out/topic.txt" "$topic"

# topic_has EVENT: the topic carried it.
topic_has() { grep -q "\"event\":\"$1\"" "$out/topic.txt"; }
wait_topic() {
    local deadline=$((SECONDS + $2))
    until topic_has "$1"; do
        [ $SECONDS -lt $deadline ] || { cat "$out/topic.txt"; fail "no $1 on the event topic within $2 s"; }
        kill -0 "$monitor_pid" 2>/dev/null || fail "rivo-monitor ended: $(cat "$out/monitor.err")"
        sleep 0.3
    done
}

start_sim --scenario holdover --start-at 880
write_settings 12
start_headless --name roof --mqtt "127.0.0.1:$broker_port" --events "$events" --notify-after 10
polls_from=$(sim_time)
wait_topic started 20
wait_topic lock_lost 120
say "lock lost: $(grep -c . "$out/topic.txt") events on the topic"

# Just before relock: the simulator started anew where its holdover ends.
wait_commands $(($(commands | wc -l) + 2)) 20
polls_to=$(sim_time)
restart_sim --scenario holdover --start-at 2085
wait_topic lock_regained 120
sleep 1
stop_monitor TERM
cp "$events" "$out/events.jsonl"

python3 - "$out/topic.txt" "$events" <<'PY' || fail "the event topic does not carry the holdover as the events file does"
import json, sys
topic = []
for line in open(sys.argv[1]):
    received, _, payload = line.rstrip("\n").split(" ", 2)
    topic.append((float(received), payload))
written = [line.rstrip("\n") for line in open(sys.argv[2])]
names = [json.loads(p)["event"] for _, p in topic]
print("event topic:", " ".join(names))
print("events file:", " ".join(json.loads(l)["event"] for l in written))
wanted = ["started", "lock_lost", "state_changed", "lock_regained"]
at = [names.index(n) for n in wanted]
assert at == sorted(at), "out of order: %s" % names
for _, payload in topic:
    assert payload in written, "not the events file's object: " + payload
file_names = [json.loads(l)["event"] for l in written]
assert "port_lost" in file_names and "port_back" in file_names, file_names
assert "port_lost" not in names and "port_back" not in names, "the port's blip was sent: %s" % names
received, payload = topic[names.index("started")]
started = json.loads(payload)
late = received - started["host_utc_s"]
print("started on the broker %.3f s after it was made" % late)
assert late < 1.0, late
PY
check_polling "$polls_from" "$polls_to" 0.01 || fail "the monitor did not poll on time"
say "PASS"
