#!/usr/bin/env bash
# What a real broker carries when the receiver goes quiet, and what Home Assistant makes of it:
# rivo-sim's steady receiver mute from 40 s to 80 s, its adapter pulled from 110 s to 130 s,
# then the monitor killed with SIGKILL at 160 s (silence limit 10 s). Every message on the
# state topic, the receiver's availability and the monitor's availability is kept with the
# time it came; the table printed shows, at each change, what each carries and the
# availability of the Home Assistant entities derived from them (the answering sensor needs
# the monitor online; the others need both topics online).
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/web_lib.sh"
. "$(dirname "$0")/mqtt_lib.sh"
start_broker
subscribe "$out/topics.txt" rivo/roof/state rivo/roof/receiver_availability rivo/roof/availability

start_sim --fault silence@40:40 --fault hangup@110:20
write_settings 12
start_headless --name roof --mqtt "127.0.0.1:$broker_port" --silent-after 10 --http 127.0.0.1:0
wait_view
while [ "$(awk -v t="$(sim_time)" 'BEGIN { print (t < 160) }')" = 1 ]; do
    kill -0 "$monitor_pid" 2>/dev/null || fail "rivo-monitor ended: $(cat "$out/monitor.err")"
    sleep 0.5
done
killed_s=$(sim_time)
kill -KILL "$monitor_pid"
wait "$monitor_pid" 2>/dev/null || true
monitor_pid=""
say "SIGKILL to rivo-monitor"
sleep 3
stop_helper "$subscriber_pid"

python3 - "$out/topics.txt" "$sim_started_s" "$killed_s" <<'PY' || fail "the broker did not carry the quiet receiver as it should"
import datetime, json, sys
started = float(sys.argv[2])
def epoch(iso):
    return datetime.datetime.fromisoformat(iso.rstrip("Z")).replace(tzinfo=datetime.timezone.utc).timestamp()
silences = []  # (when said, since when), seconds since the simulator started
killed = float(sys.argv[3])
state = {"answering": None, "port": None, "receiver": None, "monitor": None}
rows, views = [], []
for line in open(sys.argv[1]):
    received, topic, payload = line.rstrip("\n").split(" ", 2)
    t = float(received) - started
    kind = topic.rsplit("/", 1)[1]
    if kind == "state":
        doc = json.loads(payload)
        if state["answering"] and not doc["receiver_answering"]:
            silences.append((t, epoch(doc["silent_since_utc"]) - started))
        state["answering"], state["port"] = doc["receiver_answering"], doc["port_open"]
        said = "state: answering %s, port_open %s, silent_since %s, port_closed_since %s, reports %d" % (
            doc["receiver_answering"], doc["port_open"], doc["silent_since_utc"],
            doc["port_closed_since_utc"], doc["reports"])
    elif kind == "receiver_availability":
        state["receiver"] = payload
        said = "receiver_availability: " + payload
    else:
        state["monitor"] = payload
        said = "availability: " + payload
    answering_entity = ("unavailable" if state["monitor"] != "online" else
                        "on" if state["answering"] and state["port"] else "off")
    values = "available" if state["monitor"] == "online" and state["receiver"] == "online" else "unavailable"
    view = (answering_entity, values, state["port"])
    rows.append((t, said, answering_entity, values))
    if None in state.values():
        continue  # before the first of each has come
    # What one pass of the monitor sends (the receiver's availability, then the state) is one
    # step: Home Assistant sees the two within milliseconds.
    if views and t - views[-1][0] < 0.05:
        views[-1] = (views[-1][0],) + view
    else:
        views.append((t,) + view)
    if len(views) > 1 and views[-1][1:] == views[-2][1:]:
        views.pop()
print("%8s  %-110s  %-18s  %s" % ("time s", "message", "Receiver answering", "the other entities"))
last = None
for t, said, a, v in rows:
    if said.startswith("state") and last is not None and last[1] == said:
        continue  # a report's state that changes none of these
    print("%8.2f  %-110s  %-18s  %s" % (t, said, a, v))
    last = (t, said)
got = [(a, v, p) for _, a, v, p in views]
want = [("off", "unavailable", True),        # from the start: not answering yet, its port open
        ("on", "available", True),           # the first whole report
        ("off", "unavailable", True),        # mute: silent once the limit passed
        ("on", "available", True),           # answering again
        ("off", "unavailable", False),       # the adapter pulled
        ("off", "unavailable", True),        # back, not answering yet
        ("on", "available", True),           # answering again
        ("unavailable", "unavailable", True)]  # the monitor killed: its last will
# The port's return and the first report after it may come in one pass.
if got != want and got == want[:5] + want[6:]:
    want = want[:5] + want[6:]
assert got == want, "what Home Assistant would show:\n%s" % "\n".join(map(str, views))
at = {v: [t for t, *rest in views if tuple(rest) == v] for v in set(want)}
silent_at, silent_since = silences[0]
gone_at = [t for t, a, v, p in views if not p][0]
will_at = [t for t, a, v, p in views if a == "unavailable"][0]
print("silent said %.2f s after the last whole report (limit 10 s); port gone said %.2f s "
      "after the pull; the will %.2f s after the kill" % (
          silent_at - silent_since, gone_at - 110, will_at - killed))
assert 34 <= silent_since <= 40 and 10 <= silent_at - silent_since <= 11, silences
assert 0 <= gone_at - 110 <= 2, gone_at
assert 0 <= will_at - killed <= 2, will_at
PY
say "PASS"
