#!/usr/bin/env bash
# rivo-fleet end to end: a real broker (mosquitto), three rivo-sim + rivo-monitor pairs and the
# fleet reading them. One receiver steady, one joined 50 s before it loses the sky (holdover),
# one silenced by a fault 80 s in. At each step /fleet.json, a Chromium screenshot of / and
# --once's status: all locked (0); the holdover first (1); the silent one above it (1); the
# steady one's monitor killed with SIGKILL, its row first within a second of the broker's last
# will (1); the fleet restarted, the same table (order, states, since within a second, last
# events) from the kept messages and its events file
# (1). The dead one forgotten from the page (not for another site's). The hook ran once per
# event the fleet told, with that event's receiver in RIVO_NAME.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/web_lib.sh"
. "$(dirname "$0")/mqtt_lib.sh"
. "$(dirname "$0")/fleet_lib.sh"
check="$here_web/fleet_check.py"
events="$work/fleet-events.jsonl"
hook_log="$work/hook.log"
cat >"$work/hook" <<HOOK
#!/bin/sh
echo "\$RIVO_NAME \$RIVO_EVENT \$RIVO_TIME" >>"$hook_log"
HOOK
chmod +x "$work/hook"
: >"$hook_log"
start_broker
subscribe "$out/availability.txt" "rivo/+/availability"

# start_pair NAME SIM_ARGS... -- MONITOR_ARGS...: a simulator and a headless monitor on it,
# each in a folder of its own; sets pair_monitor_pid.
start_pair() {
    local name=$1 sim_args=() monitor_args=()
    shift
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do sim_args+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    monitor_args=("$@")
    mkdir -p "$work/$name"
    start_helper "$RIVO_SIM" --link "$work/$name/tty" "${sim_args[@]}" >"$out/$name-sim.out" 2>"$out/$name-sim.err"
    for _ in $(seq 100); do [ -s "$out/$name-sim.out" ] && break; sleep 0.05; done
    (cd "$work/$name" && exec env -u DISPLAY -u WAYLAND_DISPLAY "$RIVO_MONITOR" --headless \
        --port "$work/$name/tty" --interval 12 --name "$name" \
        --mqtt "127.0.0.1:$broker_port" "${monitor_args[@]}") \
        >"$out/$name-monitor.out" 2>"$out/$name-monitor.err" &
    pair_monitor_pid=$!
    helpers+=("$pair_monitor_pid")
}

# step NAME EXPECTED_ONCE_STATUS: the document, the picture and --once's text and status.
step() {
    python3 "$check" rows "$fleet_url" >"$out/$1.rows"
    fetch_json "$1"
    python3 "$check" shot "$fleet_url" "$out/$1.png" >/dev/null
    local status=0
    "$RIVO_FLEET" --mqtt "127.0.0.1:$broker_port" --once >"$out/$1-once.txt" 2>"$out/$1-once.err" || status=$?
    say "$1: --once ended with $status; rows: $(tr '\n' ';' <"$out/$1.rows")"
    [ "$status" = "$2" ] || fail "$1: --once ended with $status, not $2: $(cat "$out/$1-once.txt" "$out/$1-once.err")"
    awk 'length > 100 { exit 1 }' "$out/$1-once.txt" || fail "$1: --once printed a line over 100 columns"
}
fetch_json() { curl -sf "$fleet_url/fleet.json" >"$out/$1.json" || fail "no /fleet.json"; }

start_fleet "$out/fleet1.err" --mqtt "127.0.0.1:$broker_port" --events "$events" --on-event "$work/hook"
sim_started_s=$(now_s)
start_pair steady --scenario steady --
steady_pid=$pair_monitor_pid
start_pair hold --scenario holdover --start-at 850 --
start_pair quiet --scenario steady --fault silence@80:900 -- --silent-after 15

python3 "$check" wait "$fleet_url" 45 steady=locked hold=locked quiet=locked || fail "not all locked"
step all-locked 0

python3 "$check" wait "$fleet_url" 90 hold=holdover steady=locked quiet=locked || fail "no holdover"
step holdover 1

python3 "$check" wait "$fleet_url" 120 quiet=silent hold=holdover steady=locked || fail "no silence"
step silent 1

# The steady one's monitor dies without a word: the broker's last will says offline.
kill -KILL "$steady_pid"
seen=$(python3 "$check" first "$fleet_url" 20 offline) || fail "the killed monitor's row never came first"
will=$(awk '$2 == "rivo/steady/availability" && $3 == "offline" { print $1 }' "$out/availability.txt" | tail -n 1)
[ -n "$will" ] || fail "the broker published no last will for the killed monitor"
late=$(awk -v a="$will" -v b="$seen" 'BEGIN { printf "%.3f", b - a }')
say "the killed monitor's row was first $late s after the broker's last will"
awk -v s="$late" 'BEGIN { exit !(s < 1.0) }' || fail "the killed monitor's row came $late s after its last will"
step killed 1

# The fleet started again: the same table, from the broker's kept messages and the events
# the fleet wrote.
kill -TERM "$fleet_pid"
wait "$fleet_pid" 2>/dev/null || true
start_fleet "$out/fleet2.err" --mqtt "127.0.0.1:$broker_port" --events "$events" --on-event "$work/hook"
python3 "$check" wait "$fleet_url" 20 steady=offline quiet=silent hold=holdover || fail "not the same table after the restart"
step restarted 1
python3 "$check" same "$out/killed.json" "$out/restarted.json" || fail "the table after the restart is not the one before it"

# The dead monitor's receiver forgotten from the page: never for another site's page.
code=$(curl -s -o /dev/null -w '%{http_code}' -X POST -H 'Origin: http://elsewhere.example' "$fleet_url/forget?receiver=steady")
[ "$code" = 403 ] || fail "a POST /forget from another site's page was answered $code, not 403"
code=$(curl -s -o /dev/null -w '%{http_code}' -X POST "$fleet_url/forget?receiver=steady")
[ "$code" = 202 ] || fail "POST /forget?receiver=steady was answered $code, not 202"
python3 "$check" wait "$fleet_url" 5 quiet=silent hold=holdover || fail "steady was not forgotten"
curl -sf "$fleet_url/fleet.json" | grep -q '"name":"steady"' && fail "steady is still in /fleet.json"

# The hook: once per event the fleet told, with that event's receiver.
sleep 1
python3 - "$events" "$hook_log" <<'PY' || fail "the hook did not run once per event with its receiver"
import json, sys
told = [json.loads(line) for line in open(sys.argv[1])]
ran = [line.split() for line in open(sys.argv[2])]
print("events told:", " ".join("%s/%s" % (e["receiver"], e["event"]) for e in told))
wanted = sorted((e["receiver"], e["event"], e["time"]) for e in told)
got = sorted(tuple(r) for r in ran)
assert wanted == got, "told %s, the hook ran for %s" % (wanted, got)
names = {e["receiver"] for e in told}
assert {"steady", "hold", "quiet"} <= names, names
assert ("steady", "monitor_offline") in {(e["receiver"], e["event"]) for e in told}
assert ("quiet", "receiver_silent") in {(e["receiver"], e["event"]) for e in told}
assert ("steady", "receiver_forgotten") in {(e["receiver"], e["event"]) for e in told}
PY
# A broker that is not there is --once's status 2.
status=0
"$RIVO_FLEET" --mqtt "127.0.0.1:$(free_port)" --once >/dev/null 2>"$out/no-broker.err" || status=$?
[ "$status" = 2 ] || fail "--once without a broker ended with $status, not 2"
cp "$events" "$hook_log" "$out/"
say "PASS"
