#!/usr/bin/env bash
# The events of rivo-sim's holdover scenario through the real programs: a headless monitor with
# --events, --on-event and --http, joined shortly before the receiver loses the sky, then
# restarted (appending to the same data log and events file) while it recovers and locks again.
# The events file, the commands run, /events.json and the standard-error lines carry the same
# sequence (started, lock_lost, state_changed, lock_regained), and lock_regained's length is the
# holdover episode rivo-stats finds in the same log. The polls stay 3 s apart throughout.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/web_lib.sh"
: "${RIVO_STATS:?path of rivo-stats}"
log="$work/rivo.csv"
events="$work/events.jsonl"
ran="$work/ran.txt"
hook="$work/hook"
cat >"$hook" <<HOOK
#!/bin/sh
printf '%s %s %s %s\n' "\$RIVO_EVENT" "\${RIVO_HOLDOVER_SECONDS:--}" "\$RIVO_NAME" "\$(date +%s.%N)" >>"$ran"
HOOK
chmod +x "$hook"

# wait_event NAME TIMEOUT_S: until the events file holds the event.
wait_event() {
    local deadline=$((SECONDS + $2))
    until grep -q "\"event\":\"$1\"" "$events" 2>/dev/null; do
        [ $SECONDS -lt "$deadline" ] || fail "no $1 within $2 s: $(cat "$events" 2>/dev/null)"
        kill -0 "$monitor_pid" 2>/dev/null || { cat "$out/monitor.err"; fail "rivo-monitor ended early"; }
        sleep 0.5
    done
}
# names FILE: the event names of a JSON Lines file (or of /events.json), oldest first.
names() { python3 -c 'import json,sys
for line in open(sys.argv[1]): print(json.loads(line)["event"])' "$1"; }
# lock_events: the lock's events only, in order, from names on standard input.
lock_events() { grep -E '^(lock_lost|state_changed|lock_regained)$' | tr '\n' ' '; }
run() { start_headless --log "$log" --events "$events" --on-event "$hook" --name gps1 \
            --http 127.0.0.1:0; }

start_sim --scenario holdover --start-at 840  # locked, then HOLD from 60 s on
write_settings 12
run
wait_view
wait_event lock_lost 150
sleep 7  # one more report in holdover
until_s=$(sim_time)
stop_monitor TERM
cp "$out/monitor.err" "$out/first.err"
kill -TERM "$sim_pid"; wait "$sim_pid" || true; sim_pid=""
# The simulator's byte record is whole once it has ended.
check_polling 10 "$until_s" 0.010 10 || fail "polls not 3 s apart in the first run"
cp "$out/timing.txt" "$out/first-timing.txt"

start_sim --scenario holdover --start-at 2060  # recovering, locked again from 40 s on
write_settings 12
run
wait_view
wait_event lock_regained 120
sleep 1
until_s=$(sim_time)
curl -sf "$url/events.json" >"$out/events.json" || fail "no /events.json"
stop_monitor TERM
kill -TERM "$sim_pid"; wait "$sim_pid" || true; sim_pid=""
check_polling 10 "$until_s" 0.010 10 || fail "polls not 3 s apart in the second run"
cat "$out/first.err" "$out/monitor.err" >"$out/stderr.txt"
cp "$log" "$events" "$ran" "$out/"

expected="lock_lost state_changed lock_regained "
file_seq=$(names "$events" | lock_events)
ran_seq=$(awk '{print $1}' "$ran" | lock_events)
err_seq=$(sed -n 's/^rivo-monitor: \([a-z_]*\): gps1: .*/\1/p' "$out/stderr.txt" | lock_events)
json_seq=$(python3 -c 'import json,sys
for e in reversed(json.load(open(sys.argv[1]))["events"]): print(e["event"])' "$out/events.json" | lock_events)
say "events file: $(names "$events" | tr '\n' ' ')"
for what in file_seq ran_seq err_seq json_seq; do
    [ "${!what}" = "$expected" ] || fail "$what is '${!what}', not '$expected'"
done
[ "$(names "$events" | head -n 1)" = started ] || fail "the events file does not begin with started"
grep -q '^started ' "$ran" || fail "no command ran for started"
grep -q '^rivo-monitor: started: gps1: ' "$out/stderr.txt" || fail "no started line on standard error"

"$RIVO_STATS" --json "$log" >"$out/stats.json" 2>"$out/stats.err" || { cat "$out/stats.err"; fail "rivo-stats failed"; }
python3 - "$out/stats.json" "$events" "$ran" <<'CHECK' || fail "lock_regained's length is not rivo-stats' episode"
import json, sys
episodes = json.load(open(sys.argv[1]))["holdovers"]
assert len(episodes) == 1, episodes
stats_s = episodes[0]["duration_s"]
regained = [json.loads(l) for l in open(sys.argv[2]) if '"lock_regained"' in l][0]
event_s = regained["figures"]["holdover_s"]
ran_s = [float(l.split()[1]) for l in open(sys.argv[3]) if l.startswith("lock_regained ")][0]
print(f"rivo-stats episode {stats_s} s, lock_regained {event_s} s, command {ran_s} s")
assert abs(stats_s - event_s) < 1e-3 and abs(ran_s - event_s) < 1e-3
# Each command ran within a second of the report that made its event.
made = {}
for l in open(sys.argv[2]):
    e = json.loads(l)
    made.setdefault(e["event"], e["host_utc_s"])
for l in open(sys.argv[3]):
    name, _, _, ran_at = l.split()
    if name in ("lock_lost", "state_changed", "lock_regained"):
        late_s = float(ran_at) - made[name]
        print(f"{name}: command ran {late_s * 1000:.0f} ms after the report")
        assert 0 <= late_s < 1, (name, late_s)
CHECK
say "PASS"
