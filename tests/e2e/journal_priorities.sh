#!/usr/bin/env bash
# Under the journal (JOURNAL_STREAM names standard error) every line the monitor writes starts
# with its syslog priority: each kind of message, provoked for real, at its priority. Prints the
# table of them. Usage: journal_priorities.sh
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/web_lib.sh"

# run_journal NAME ARGS...: rivo-monitor ARGS, headless, its standard error in $out/NAME.err
# named by JOURNAL_STREAM as systemd names the journal's stream; in the background.
run_journal() {
    local name=$1
    shift
    : >"$out/$name.err"
    (cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY \
        JOURNAL_STREAM="$(stat -c '%d:%i' "$out/$name.err")" \
        "$RIVO_MONITOR" --headless "$@") >"$out/$name.out" 2>>"$out/$name.err" &
    monitor_pid=$!
}

# Refused at start: a wrong option, a name that is not UTF-8, a port that is not there.
for case in "usage --bogus" "utf8 --name=caf$(printf '\351')" "port --port /nonexistent/ttyX"; do
    set -- $case
    run_journal "$@"
    wait_monitor_exit 10
done

# A running monitor whose outputs fail: a data log on a full disk, a broker nobody answers on,
# a hook that prints and fails; its view, its events and its stop.
printf '#!/bin/sh\necho "told of $RIVO_EVENT"\nexit 3\n' >"$work/fails"
chmod +x "$work/fails"
start_sim --scenario steady
write_settings 12
run_journal running --log /dev/full --mqtt "127.0.0.1:$(free_port)" --on-event "$work/fails" \
    --http 127.0.0.1:0
deadline=$((SECONDS + 40))
until grep -q 'cannot write the data log' "$out/running.err" && grep -q 'MQTT: cannot reach' "$out/running.err" &&
    grep -q 'on-event started: exited' "$out/running.err"; do
    [ $SECONDS -lt $deadline ] || fail "not every kind said within 40 s: $(cat "$out/running.err")"
    sleep 0.2
done
stop_timed TERM
kill -TERM "$sim_pid"; wait "$sim_pid" || true; sim_pid=""

cat "$out"/{usage,utf8,port,running}.err >"$out/all.err"
bad=$(grep -v '^<[0-7]>' "$out/all.err" || true)
[ -z "$bad" ] || fail "lines without their priority: $bad"
# expect PRIORITY PATTERN: a line matching PATTERN, at PRIORITY.
expect() {
    grep -q "^<$1>$2" "$out/all.err" || fail "no line at priority $1 matching $2: $(grep -- "$2" "$out/all.err")"
    printf '| %s | %s |\n' "$1" "$(grep -m1 "^<$1>$2" "$out/all.err" | cut -c4- | cut -c1-100)"
}
say "priority and message, as the journal takes them:"
expect 3 "rivo-monitor: unrecognized option '--bogus'"
expect 3 "rivo-monitor: invalid argument 'caf\\\\xE9' for '--name': not valid UTF-8"
expect 3 "rivo-monitor: /nonexistent/ttyX: No such file"
expect 3 "rivo-monitor: Device unavailable"
expect 6 "rivo-monitor: HTTP view at http://127.0.0.1:"
expect 6 "rivo-monitor: headless: port "
expect 6 "rivo-monitor: started: "
expect 3 "rivo-monitor: cannot write the data log /dev/full (No space left on device)"
expect 4 "rivo-monitor: MQTT: cannot reach broker 127.0.0.1:[0-9]* (Connection refused); trying again"
expect 6 "rivo-monitor: on-event started: told of started"
expect 4 "rivo-monitor: on-event started: exited with status 3"
expect 6 "rivo-monitor: stopping: "
say "PASS"
