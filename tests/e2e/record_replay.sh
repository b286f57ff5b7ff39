#!/usr/bin/env bash
# Keeping a record and serving it again: rivo-monitor with --log and --record against rivo-sim,
# then rivo-sim --replay of that record against a second rivo-monitor with --log. The two data
# logs agree in every column but the host time, and the two pictures after the same report
# are equal pixel for pixel. The character delay is 0: the tick marks on the separator line
# are drawn during the character pauses from the host's clock, which differs between the two
# runs; without pauses the picture depends on what the receiver said alone.
. "$(dirname "$0")/lib.sh"

readonly kReports=10

# wait_rows LOG N TIMEOUT_S: until the data log holds N report rows below its header.
wait_rows() {
    local deadline=$((SECONDS + $3))
    while [ "$(tail -n +2 "$1" 2>/dev/null | wc -l)" -lt "$2" ]; do
        kill -0 "$monitor_pid" 2>/dev/null || { cat "$out/monitor.err"; fail "rivo-monitor ended"; }
        [ $SECONDS -lt "$deadline" ] || fail "fewer than $2 rows in $1 within $3 s"
        sleep 0.1
    done
}

# run_until_report LOG PICTURE: the picture right after report kReports, then ESC.
run_until_report() {
    wait_rows "$1" "$kReports" 150
    sleep 0.3  # the window shows the report within a frame; the next poll is 3 s away
    capture "$2"
    keys Escape
    wait_monitor_exit 10
    [ "$monitor_status" -eq 0 ] || fail "rivo-monitor ended with status $monitor_status"
}

stop_sim() {
    kill -TERM "$sim_pid"
    wait "$sim_pid" || fail "rivo-sim ended with status $?"
    sim_pid=""
}

start_sim --scenario satellites --seed 5
write_settings 12 0
start_monitor --log "$out/first.csv" --record "$out/session.txt"
run_until_report "$out/first.csv" first
stop_sim
head -n 1 "$out/session.txt" | grep -q '^# rivo session record 1, by rivo-monitor ' ||
    fail "the record does not start with its header line"
say "recorded $(grep -c '^[0-9]' "$out/session.txt") entries, $(grep -c ' > ' "$out/session.txt") of them commands"

start_sim --replay "$out/session.txt"
write_settings 12 0
start_monitor --log "$out/second.csv"
run_until_report "$out/second.csv" second
stop_sim
if grep -q "the monitor sent" "$out/sim.err"; then
    fail "the replay met commands the record does not have: $(cat "$out/sim.err")"
fi

rows() { head -n $((kReports + 1)) "$1" | cut -d, -f2-; }
diff <(rows "$out/first.csv") <(rows "$out/second.csv") >"$out/logs.diff" ||
    fail "the data logs differ beyond the host time column: $out/logs.diff"
differing=$(compare -metric AE "$out/first.png" "$out/second.png" null: 2>&1 || true)
[ "$differing" = 0 ] || fail "the pictures differ in $differing pixels ($out/first.png, $out/second.png)"
say "PASS: $kReports reports, the same log rows and the same picture from the replay"
