# Shared by the end-to-end cases of the headless monitor and its HTTP view (sourced after
# lib.sh): the monitor started with no display at all, and the view's address it names.
here_web=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
url=""

# start_headless ARGS...: rivo-monitor --headless ARGS in the working folder, with DISPLAY and
# WAYLAND_DISPLAY unset, so nothing could open a window even if it tried.
start_headless() {
    # The background job opens its own output files only once it runs, so make them empty
    # here first: wait_view must neither miss a file that is not there yet nor read the line
    # a monitor started before left in it.
    : >"$out/monitor.out"
    : >"$out/monitor.err"
    (cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY "$RIVO_MONITOR" --headless "$@") \
        >"$out/monitor.out" 2>"$out/monitor.err" &
    monitor_pid=$!
}

# wait_view: until the monitor says where its HTTP view listens (asked for on port 0), over
# http or https; sets url.
wait_view() {
    local deadline=$((SECONDS + 20))
    while [ $SECONDS -lt $deadline ]; do
        url=$(sed -n 's|^rivo-monitor: HTTP view at \(https\{0,1\}://.*\)/$|\1|p' "$out/monitor.err")
        [ -n "$url" ] && return 0
        kill -0 "$monitor_pid" 2>/dev/null || { cat "$out/monitor.err"; fail "rivo-monitor ended early"; }
        sleep 0.05
    done
    fail "rivo-monitor did not say where its HTTP view is"
}

web_check() { python3 "$here_web/web_check.py" "$@"; }

# stop_monitor SIGNAL: sends it and waits for the monitor to end, which must take under a
# second; sets monitor_status and stop_s.
stop_monitor() {
    local started
    started=$(now_s)
    kill -"$1" "$monitor_pid"
    wait_monitor_exit 5
    stop_s=$(awk -v a="$started" -v b="$(now_s)" 'BEGIN { printf "%.3f", b - a }')
    say "SIG$1 ended rivo-monitor after $stop_s s with status $monitor_status"
    awk -v s="$stop_s" 'BEGIN { exit !(s < 1.0) }' || fail "SIG$1 took $stop_s s, not under a second"
}

# serve_scenario SCENARIO [ARGS...]: rivo-sim playing SCENARIO, and a headless monitor serving
# its view on a free port (with ARGS), once it has drawn its first report; sets url.
serve_scenario() {
    start_sim --scenario "$1"
    shift
    write_settings 12
    start_headless --http 127.0.0.1:0 "$@"
    wait_view
    web_check wait-reports "$url" 1 40
}

# socket_kinds PID: the kinds of the process's open sockets, one a line (tcp, tcp6, udp, udp6,
# or other for sockets of no IP kind, such as the X display's).
socket_kinds() {
    local inode kind
    for inode in $(ls -l "/proc/$1/fd" 2>/dev/null | sed -n 's/.*socket:\[\([0-9]*\)\]$/\1/p'); do
        kind=other
        for table in tcp tcp6 udp udp6; do
            awk -v i="$inode" 'NR > 1 && $10 == i { found = 1 } END { exit !found }' \
                "/proc/net/$table" && kind=$table
        done
        echo "$kind"
    done
}

# free_port: a loopback port nothing listens on now, chosen by the system.
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# start_helper COMMAND ARGS...: a program beside the case (a server, a subscriber), in the
# background with the caller's redirections; every one is stopped when the case ends, and the
# case's own status still comes through. Sets helper_pid.
helpers=()
start_helper() {
    "$@" &
    helper_pid=$!
    helpers+=("$helper_pid")
    trap 'case_status=$?; stop_helpers; (exit "$case_status"); cleanup' EXIT
}
stop_helpers() {
    local pid
    for pid in "${helpers[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${helpers[@]}"; do wait "$pid" 2>/dev/null || true; done
    helpers=()
}

# start_webhook HOOKS_FILE: a loopback receiver writing each notification Alertmanager sends
# as a JSON line to HOOKS_FILE (emptied first); sets hook_port once it is bound.
start_webhook() {
    : >"$1"
    start_helper python3 "$here_web/webhook_receiver.py" "$1" >"$out/webhook.port" 2>"$out/webhook.err"
    for _ in $(seq 100); do [ -s "$out/webhook.port" ] && break; sleep 0.05; done
    hook_port=$(cat "$out/webhook.port")
    [ -n "$hook_port" ] || fail "the webhook receiver did not start"
}

# start_alertmanager CONFIG: an Alertmanager routing by CONFIG on a free loopback port; sets
# alert_port. amtool checks CONFIG first, so a wrong route fails here rather than as a notice
# that never comes; no cluster port, whose fixed default would clash between cases at once.
start_alertmanager() {
    amtool check-config "$1" >"$out/amtool.txt" 2>&1 || { cat "$out/amtool.txt"; fail "amtool finds the route wrong"; }
    alert_port=$(free_port)
    start_helper prometheus-alertmanager --config.file="$1" \
        --storage.path="$work/alertmanager" --web.listen-address="127.0.0.1:$alert_port" \
        --cluster.listen-address= >"$out/alertmanager.log" 2>&1
}

# start_prometheus [RULES_FILE ALERTMANAGER]: a Prometheus server scraping the view's /metrics
# every second (over https with basic_auth when the view is at an https address: the user
# prometheus with $prometheus_password), its own address in prometheus_url; with a rules file, evaluating it every second
# and sending what fires to the Alertmanager at ALERTMANAGER (host:port) at once. It is stopped
# when the case ends.
prometheus_password=""
start_prometheus() {
    local port hostport=${url#*://}
    port=$(free_port)
    cat >"$out/prometheus.yml" <<YML
global:
  scrape_interval: 1s
  scrape_timeout: 1s
  evaluation_interval: 1s
scrape_configs:
  - job_name: rivo
    static_configs:
      - targets: ['${hostport}']
YML
    # A view over TLS behind a login (make_tls_files, web_config with prometheus_password).
    if [ "${url#https://}" != "$url" ]; then
        printf '%s\n' "$prometheus_password" >"$work/prometheus.password"
        cat >>"$out/prometheus.yml" <<YML
    scheme: https
    tls_config:
      ca_file: $work/ca.pem
    basic_auth:
      username: prometheus
      password_file: $work/prometheus.password
YML
    fi
    if [ $# -eq 2 ]; then
        cat >>"$out/prometheus.yml" <<YML
rule_files: ['$1']
alerting:
  alertmanagers:
    - static_configs:
        - targets: ['$2']
YML
    fi
    start_helper prometheus --config.file="$out/prometheus.yml" --storage.tsdb.path="$work/tsdb" \
        --web.listen-address="127.0.0.1:$port" --rules.alert.resend-delay=1s \
        >"$out/prometheus.log" 2>&1
    prometheus_pid=$helper_pid
    prometheus_url="http://127.0.0.1:$port"
}

# make_tls_files: in $work, a test authority (ca.pem), the view's certificate from it for
# 127.0.0.1 (server.pem, server.key) and a key of no certificate (other.key).
make_tls_files() {
    (
        cd "$work"
        openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
            -subj "/CN=rivo e2e CA" -keyout ca.key -out ca.pem
        openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=rivo e2e" \
            -keyout server.key -out server.csr
        printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' >san.ext
        openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
            -extfile san.ext -out server.pem
        openssl genpkey -algorithm ec -pkeyopt ec_paramgen_curve:prime256v1 -out other.key
    ) >"$out/openssl.log" 2>&1 || { cat "$out/openssl.log"; fail "openssl made no certificates"; }
}

# web_config PASSWORD [KEY]: a web configuration for the files of make_tls_files with the user
# prometheus, its hash made as the guide says.
web_config() {
    local hash
    hash=$(htpasswd -nbB prometheus "$1" | cut -d: -f2)
    cat <<YML
tls_server_config:
  cert_file: server.pem
  key_file: ${2:-server.key}
basic_auth_users:
  prometheus: $hash
YML
}

# prometheus_query EXPRESSION: the answer of Prometheus's instant query API, as JSON.
prometheus_query() {
    curl -sf --get --data-urlencode "query=$1" "$prometheus_url/api/v1/query"
}

# check_polling FROM_S TO_S TOLERANCE_S [LEAST]: the commands the receiver saw (its byte record,
# in the simulator's time base) from FROM_S to TO_S started 3 s apart within TOLERANCE_S; at
# least LEAST of them (10). Writes $out/commands.txt and $out/timing.txt.
check_polling() {
    commands >"$out/commands.txt"
    awk -v from="$1" -v to="$2" -v tolerance="$3" -v least="${4:-10}" '
        $1 == "linefeed" { next }
        { start[++n] = $1 }
        END {
            for (k = 2; k <= n; k++) {
                if (start[k] < from - 3 || start[k - 1] > to) continue
                period = start[k] - start[k - 1]
                d = period - 3; if (d < 0) d = -d
                if (d > worst) worst = d
                count++
                if (d > tolerance) { printf "FAIL: command at %.3f s came %.3f s after the one before\n", start[k], period; bad = 1 }
            }
            printf "%d commands during the load (%.1f-%.1f s): periods 3 s within %.4f s\n", count, from, to, worst
            if (count < least) { print "FAIL: too few commands during the load"; bad = 1 }
            exit bad
        }' "$out/commands.txt" | tee "$out/timing.txt"
    [ "${PIPESTATUS[0]}" -eq 0 ]
}
