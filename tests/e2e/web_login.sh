#!/usr/bin/env bash
# The view over TLS and behind a login, as a web configuration file in the exporters' format
# says: curl without credentials, with a wrong password and with the right one on every path;
# plain HTTP to the TLS port; openssl s_client's view of the certificate and the versions; a
# real Prometheus scraping it with scheme https, tls_config.ca_file and basic_auth; the file
# read again on SIGHUP; and the files refused at start with status 1.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/web_lib.sh"

make_tls_files
web_config s3cret >"$work/web.yml"

# Refused at start, with the reason and status 1 (a malformed option: 2).
refused() {
    local want_status=$1 says=$2 status=0
    shift 2
    (cd "$work" && env -u DISPLAY "$RIVO_MONITOR" --headless "$@") >/dev/null 2>"$out/refused.err" ||
        status=$?
    [ "$status" -eq "$want_status" ] || { cat "$out/refused.err"; fail "status $status for $*"; }
    grep -qF -- "$says" "$out/refused.err" || { cat "$out/refused.err"; fail "no \"$says\" for $*"; }
    say "refused with status $status: $(head -n 1 "$out/refused.err")"
}
web_config s3cret other.key >"$work/mismatch.yml"
printf 'tls_server_config:\n  cert_file: server.pem\n  key_file: server.key\n  cipher_suites: [x]\n' \
    >"$work/unknown.yml"
printf 'tls_server_config:\n  cert_file: gone.pem\n  key_file: server.key\n' >"$work/gone.yml"
refused 1 "does not match the certificate" --http 127.0.0.1:0 --web-config mismatch.yml
refused 1 "unknown key \"cipher_suites\" in tls_server_config" --http 127.0.0.1:0 \
    --web-config unknown.yml
refused 1 "cannot read the certificate gone.pem: No such file or directory" --http 127.0.0.1:0 \
    --web-config gone.yml
refused 1 "cannot read nothing.yml" --http 127.0.0.1:0 --web-config nothing.yml
refused 2 "give --http too" --web-config web.yml

start_sim --scenario steady
write_settings 12
start_headless --http 127.0.0.1:0 --web-config web.yml
wait_view
case "$url" in https://*) ;; *) fail "the view is not at an https address: $url" ;; esac
hostport=${url#https://}
say "view at $url"

tls_curl() { curl -s --cacert "$work/ca.pem" "$@"; }
status_of() { tls_curl -o /dev/null -w '%{http_code}' "$@"; }

# Until the first report, with the right login.
deadline=$((SECONDS + 40))
until tls_curl -f -u prometheus:s3cret "$url/status.json" | grep -q '"reports":[1-9]'; do
    [ $SECONDS -lt $deadline ] || fail "no report within 40 s"
    sleep 0.5
done

tls_curl -D "$out/401.head" -o /dev/null "$url/metrics"
grep -q '^HTTP/1.1 401 ' "$out/401.head" || fail "no credentials: $(head -n 1 "$out/401.head")"
grep -q '^WWW-Authenticate: Basic realm="rivo"' "$out/401.head" || fail "401 without its challenge"
[ "$(status_of -u prometheus:wrong "$url/metrics")" = 401 ] || fail "a wrong password opened the view"
[ "$(status_of -u nobody:s3cret "$url/metrics")" = 401 ] || fail "an unknown user opened the view"
[ "$(status_of "$url/nothing")" = 401 ] || fail "a 404 told the paths before the login"
say "no credentials, a wrong password, an unknown user: 401 with WWW-Authenticate: Basic realm=\"rivo\""

# Every path the view has (its 404 lists them), with the right login: 200.
paths=$(tls_curl -u prometheus:s3cret "$url/nothing" | sed 's/^404 Not Found: try //; s/ or /, /' |
    tr ',' '\n' | tr -d ' ')
[ "$(wc -l <<<"$paths")" -ge 10 ] || fail "the 404 names too few paths: $paths"
for path in $paths; do
    got=$(status_of -u prometheus:s3cret "$url$path")
    [ "$got" = 200 ] || fail "$path: $got with the right login"
done
say "right login: 200 on every one of $(wc -l <<<"$paths") paths"

# Plain HTTP to the TLS port: closed, nothing that reads as HTTP.
python3 - "$hostport" <<'PY' || fail "plain HTTP got an answer"
import socket, sys
host, port = sys.argv[1].rsplit(":", 1)
s = socket.create_connection((host, int(port)), timeout=5)
s.sendall(b"GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n")
got = b""
try:
    while True:
        chunk = s.recv(4096)
        if not chunk:
            break
        got += chunk
except (socket.timeout, ConnectionResetError):
    pass
assert not got.startswith(b"HTTP/"), got[:80]
print("plain HTTP to the TLS port: %d bytes back, none of them HTTP" % len(got))
PY

# openssl s_client: the certificate, and TLS 1.3 and 1.2 but nothing older.
for version in tls1_3 tls1_2; do
    openssl s_client -connect "$hostport" -CAfile "$work/ca.pem" "-$version" </dev/null \
        >"$out/s_client_$version.txt" 2>&1 || true
    grep -q 'Verify return code: 0 (ok)' "$out/s_client_$version.txt" ||
        { cat "$out/s_client_$version.txt"; fail "$version: the certificate did not verify"; }
    grep -q 'subject=CN = rivo e2e' "$out/s_client_$version.txt" || fail "$version: no certificate shown"
    line=$(grep -m 1 -E '^New, TLSv1\.[23]' "$out/s_client_$version.txt") || fail "$version: no session"
    say "openssl s_client -$version: $line; $(grep -m 1 '^subject=' "$out/s_client_$version.txt")"
done
if openssl s_client -connect "$hostport" -CAfile "$work/ca.pem" -tls1_1 </dev/null \
    >"$out/s_client_tls1_1.txt" 2>&1 && grep -q '^New, TLSv1' "$out/s_client_tls1_1.txt"; then
    fail "TLS 1.1 was taken"
fi
say "openssl s_client -tls1_1: refused"

# A real Prometheus scraping with scheme https, tls_config.ca_file and basic_auth.
prometheus_password=s3cret
start_prometheus
grep -q 'scheme: https' "$out/prometheus.yml" || fail "Prometheus was not told of TLS"
answer=""
deadline=$((SECONDS + 60))
while [ $SECONDS -lt $deadline ]; do
    answer=$(prometheus_query 'rivo_lock_state' || true)
    grep -q '"value":\[[0-9.]*,"4"\]' <<<"$answer" && break
    kill -0 "$prometheus_pid" 2>/dev/null || { tail "$out/prometheus.log"; fail "prometheus ended"; }
    sleep 0.5
done
grep -q '"value":\[[0-9.]*,"4"\]' <<<"$answer" || fail "Prometheus has no lock state: $answer"
up=$(prometheus_query 'up{job="rivo"}')
grep -q '"value":\[[0-9.]*,"1"\]' <<<"$up" || fail "the target is not up: $up"
say "Prometheus over https with basic_auth: up 1, $answer"
kill -TERM "$prometheus_pid"

# SIGHUP: a file that cannot be used is kept out, a good one takes over at once.
web_config s3cret other.key >"$work/web.yml"
kill -HUP "$monitor_pid"
wait_said "keeping the web config in use" 30
[ "$(status_of -u prometheus:s3cret "$url/metrics")" = 200 ] || fail "the bad file took over"
say "SIGHUP, a key of no certificate: $(grep -m 1 'keeping the web config' "$out/monitor.err")"
web_config n3w >"$work/web.yml"
kill -HUP "$monitor_pid"
wait_said "web config web.yml read again" 30
[ "$(status_of -u prometheus:s3cret "$url/metrics")" = 401 ] || fail "the old password still opens"
[ "$(status_of -u prometheus:n3w "$url/metrics")" = 200 ] || fail "the new password does not open"
say "SIGHUP, a new password: the old one 401, the new one 200"
kill -0 "$monitor_pid" || fail "SIGHUP ended the monitor"

stop_monitor TERM
say "PASS"
