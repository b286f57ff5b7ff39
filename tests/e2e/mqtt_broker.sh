#!/usr/bin/env bash
# A headless monitor publishing to a real broker (mosquitto on a loopback port) that is down
# when the monitor starts, comes up, is stopped mid-run and started again, read with
# mosquitto_sub: each time the broker comes up it holds the availability, the discovery
# configs and the state again (a restarted broker keeps nothing, so they came from the
# monitor), a state goes out within a second of its report, a monitor killed with SIGKILL
# shows "offline" through its last will, one stopped with SIGTERM says "offline" itself, and
# the polls stay 3 s apart within 10 ms throughout.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/web_lib.sh"
. "$(dirname "$0")/mqtt_lib.sh"
log="$work/rivo.csv"
port=$broker_port
prefix=rivo/ttyRIVO  # the default: the port's last path part names the receiver

# broker_up NAME: the broker, and a subscriber to all the monitor publishes in $out/NAME.txt.
broker_up() {
    start_broker
    subscribe "$out/$1.txt" "$prefix/#" 'homeassistant/#'
}
broker_down() {
    stop_helper "$subscriber_pid"
    stop_helper "$broker_pid"
}

# wait_seen NAME PATTERN TIMEOUT_S: until $out/NAME.txt holds a line matching PATTERN.
wait_seen() {
    local deadline=$((SECONDS + $3))
    until grep -q -- "$2" "$out/$1.txt"; do
        [ $SECONDS -lt $deadline ] || { cat "$out/$1.txt"; fail "not published within $3 s: $2"; }
        sleep 0.2
    done
}
# all_republished NAME: availability, the six discovery configs and a state in $out/NAME.txt.
all_republished() {
    wait_seen "$1" " $prefix/availability online$" 40
    wait_seen "$1" " $prefix/state {\"reports\":" 40
    wait_seen "$1" " homeassistant/sensor/rivo_ttyRIVO/holdover/config " 10
    local configs
    configs=$(grep -c ' homeassistant/[a-z_]*/rivo_ttyRIVO/[a-z_]*/config {' "$out/$1.txt")
    [ "$configs" -ge 6 ] || fail "$configs discovery configs, not 6"
}

start_sim --scenario steady
write_settings 12
start_headless --mqtt "127.0.0.1:$port" --log "$log"
wait_said "MQTT: cannot reach broker 127.0.0.1:$port" 30
polls_from=$(sim_time)
sleep 6
say "broker up"
broker_up first
all_republished first
wait_said "MQTT: connected to broker 127.0.0.1:$port" 10

# While connected each state is on the broker within a second of its report.
wait_commands $(($(commands | wc -l) + 6)) 30
python3 - "$out/first.txt" "$prefix/state" <<'PY' || fail "a state came later than a second after its report"
import datetime, json, sys
late = []
states = [line.split(" ", 2) for line in open(sys.argv[1]) if line.split(" ", 2)[1] == sys.argv[2]]
for received, _, payload in states[1:]:  # the first may be the one sent again on connecting
    state = json.loads(payload)
    drawn = datetime.datetime.strptime(state["last_report_utc"], "%Y-%m-%dT%H:%M:%S.%fZ")
    drawn = drawn.replace(tzinfo=datetime.timezone.utc).timestamp()
    late.append(float(received) - drawn)
assert len(late) >= 2, "too few states: %d" % len(late)
print("%d states, each %.3f s at most after its report" % (len(late), max(late)))
assert max(late) < 1.0, late
PY

say "broker stopped"
broker_down
wait_said "MQTT: connection to broker 127.0.0.1:$port lost" 20
sleep 5
say "broker up again"
broker_up second
all_republished second
grep -q " $prefix/availability offline" "$out/second.txt" && fail "offline before the monitor ended"

wait_commands $(($(commands | wc -l) + 2)) 20
polls_to=$(sim_time)
kill -KILL "$monitor_pid"
wait "$monitor_pid" 2>/dev/null || true
monitor_pid=""
wait_seen second " $prefix/availability offline$" 10
say "killed: the broker published the last will"
check_polling "$polls_from" "$polls_to" 0.01 || fail "the monitor did not poll on time"

# Started again and stopped with SIGTERM: online, then offline said by the monitor itself, and
# the stop still takes under a second.
seen_before=$(wc -l <"$out/second.txt")
start_headless --mqtt "127.0.0.1:$port"
wait_said "MQTT: connected to broker 127.0.0.1:$port" 20
wait_seen second " $prefix/availability online$" 10
stop_monitor TERM
deadline=$((SECONDS + 10))
until tail -n +"$((seen_before + 1))" "$out/second.txt" | grep " $prefix/availability " | tail -n 1 |
    grep -q ' offline$'; do
    [ $SECONDS -lt $deadline ] || { cat "$out/second.txt"; fail "no offline after SIGTERM"; }
    sleep 0.2
done
say "stopped: the monitor said offline"
say "PASS"
