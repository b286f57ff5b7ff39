# Shared by the MQTT cases (sourced after lib.sh and web_lib.sh): a real broker (mosquitto) on a
# loopback port of the case's own, keeping nothing, and mosquitto_sub reading it.
mosquitto_program=$(command -v mosquitto || echo /usr/sbin/mosquitto)
broker_port=$(free_port)
printf 'listener %s 127.0.0.1\nallow_anonymous true\n' "$broker_port" >"$out/mosquitto.conf"

# start_broker: the broker, once it takes connections; sets broker_pid.
start_broker() {
    start_helper "$mosquitto_program" -c "$out/mosquitto.conf" >>"$out/mosquitto.log" 2>&1
    broker_pid=$helper_pid
    local deadline=$((SECONDS + 10))
    until (exec 3<>"/dev/tcp/127.0.0.1/$broker_port") 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || fail "mosquitto did not start on port $broker_port"
        sleep 0.1
    done
}

# subscribe FILE FILTER...: every message on the filters as a line "RECEIVED_S TOPIC PAYLOAD"
# (the time it came, seconds since 1970) in FILE; sets subscriber_pid.
subscribe() {
    local file=$1 filters=()
    shift
    for filter in "$@"; do filters+=(-t "$filter"); done
    : >"$file"
    start_helper mosquitto_sub -h 127.0.0.1 -p "$broker_port" -v -F '%U %t %p' "${filters[@]}" \
        >"$file" 2>"$file.err"
    subscriber_pid=$helper_pid
    sleep 0.3  # until it has subscribed
}

# stop_helper PID: a helper stopped before the case ends.
stop_helper() {
    kill -TERM "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
