#!/usr/bin/env bash
# rivo-fleet's view over TLS and behind a login, as the monitor's is (--web-config, the same
# file and server): nothing without the password, the table and forgetting with it, over
# https only.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/web_lib.sh"
. "$(dirname "$0")/mqtt_lib.sh"
. "$(dirname "$0")/fleet_lib.sh"
make_tls_files
web_config s3cret >"$work/web.yml"
start_broker
mosquitto_pub -h 127.0.0.1 -p "$broker_port" -r -t rivo/gone/availability -m offline
start_fleet "$out/fleet.err" --mqtt "127.0.0.1:$broker_port" --web-config web.yml
[ "${fleet_url#https://}" != "$fleet_url" ] || fail "rivo-fleet does not serve https: $fleet_url"
tls_curl() { curl -s --cacert "$work/ca.pem" "$@"; }
status_of() { tls_curl -o /dev/null -w '%{http_code}' "$@"; }
for path in / /fleet.json /events /metrics "/forget?receiver=gone"; do
    [ "$(status_of "$fleet_url$path")" = 401 ] || fail "$path answered without the password"
    [ "$(status_of -u prometheus:wrong "$fleet_url$path")" = 401 ] || fail "$path answered a wrong password"
done
deadline=$((SECONDS + 10))
until tls_curl -f -u prometheus:s3cret "$fleet_url/fleet.json" | grep -q '"name":"gone"'; do
    [ $SECONDS -lt $deadline ] || fail "no receiver in /fleet.json with the password"
    sleep 0.2
done
[ "$(status_of -X POST "$fleet_url/forget?receiver=gone")" = 401 ] || fail "forgot without the password"
[ "$(status_of -u prometheus:s3cret -X POST "$fleet_url/forget?receiver=gone")" = 202 ] ||
    fail "did not forget with the password"
plain=$(curl -s -o /dev/null -w '%{http_code}' "http://${fleet_url#https://}/fleet.json" || true)
[ "$plain" != 200 ] || fail "plain HTTP answered on the TLS port"
say "PASS"
