#!/usr/bin/env bash
# A thousand receivers on one broker, each reporting every 6 s (rivo_fleet_publisher), read by
# rivo-fleet: once the kept messages are in and again after two whole periods of live reports,
# /fleet.json counts every state right (20 monitors offline, 50 in holdover, 50 recovering,
# 880 locked) and lists them worst first, the holdovers longest first; --once agrees.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/web_lib.sh"
. "$(dirname "$0")/mqtt_lib.sh"
. "$(dirname "$0")/fleet_lib.sh"
: "${RIVO_FLEET_PUBLISHER:?path of rivo_fleet_publisher}"
start_broker
start_helper "$RIVO_FLEET_PUBLISHER" "127.0.0.1:$broker_port" rivo 1000 6 0 >"$out/publisher.out" 2>&1
for _ in $(seq 100); do grep -q published "$out/publisher.out" && break; sleep 0.1; done
start_fleet "$out/fleet.err" --mqtt "127.0.0.1:$broker_port"

# check WHEN: the counts and the order of /fleet.json.
check() {
    curl -sf "$fleet_url/fleet.json" >"$out/$1.json" || fail "no /fleet.json"
    python3 - "$out/$1.json" "$1" <<'PY' || fail "$1: the counts or the order are wrong"
import json, sys
doc = json.load(open(sys.argv[1]))
rows = doc["receivers"]
counts = {k: v for k, v in doc["counts"].items() if v}
print(sys.argv[2], len(rows), "receivers:", counts)
assert counts == {"offline": 20, "holdover": 50, "recover": 50, "locked": 880}, counts
rank = {"offline": 0, "holdover": 3, "recover": 4, "locked": 6}
ranks = [rank[r["state"]] for r in rows]
assert ranks == sorted(ranks), "not worst first"
holds = [int(r["name"][1:]) for r in rows if r["state"] == "holdover"]
assert holds == sorted(holds, reverse=True), "the holdovers are not the longest first: %s" % holds[:5]
assert all(int(r["name"][1:]) % 50 == 0 for r in rows[:20])
PY
}
deadline=$((SECONDS + 30))
until [ "$(curl -sf "$fleet_url/fleet.json" | python3 -c 'import json,sys; print(len(json.load(sys.stdin)["receivers"]))' 2>/dev/null)" = 1000 ]; do
    [ $SECONDS -lt $deadline ] || fail "rivo-fleet did not know the thousand receivers within 30 s"
    sleep 0.2
done
check kept
sleep 13
check live
status=0
"$RIVO_FLEET" --mqtt "127.0.0.1:$broker_port" --once >"$out/once.txt" 2>"$out/once.err" || status=$?
[ "$status" = 1 ] || fail "--once ended with $status, not 1"
[ "$(wc -l <"$out/once.txt")" = 1001 ] || fail "--once printed $(wc -l <"$out/once.txt") lines, not 1001"
awk 'NR == 2 && $2 != "offline" { exit 1 } NR == 1001 && $2 != "locked" { exit 1 }' "$out/once.txt" \
    || fail "--once's table is not worst first"
say "PASS"
