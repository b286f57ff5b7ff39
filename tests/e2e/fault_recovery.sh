#!/usr/bin/env bash
# fault_recovery.sh KIND AMOUNT: the monitor survives one fault of the line, injected by the
# simulator 20 s into the run, and shows fresh values again within two poll cycles once good
# replies come back (for a fault that puts bytes on the line: once those bytes and the replies
# queued behind them have gone out). "Fresh" means the panel shows, row for row, a status
# answer that the receiver gave after the fault had ended. Prints the recovery time: seconds from the fault's
# end to the first capture showing such a panel, and to the hand-over of that answer as the
# record tells it (the echo of the next EFC query).
. "$(dirname "$0")/lib.sh"

kind=$1
amount=$2
fault_at_s=20
# Faults that put bytes on the line end when the simulator has sent them and the echoes and
# answers queued behind them: only then do good replies come back (rivo_e2e_check linefree).
case "$kind" in
    noise) line_bytes=$amount paced=1 ;;
    longline) line_bytes=$((amount + 2)) paced=1 ;;
    burst) line_bytes=$amount paced=0 ;;
    silence | hangup) fault_end_s=$((fault_at_s + amount)) ;;
    *) echo "unknown fault $kind" >&2; exit 2 ;;
esac
# Two status cycles (an update interval of 12 s gives a status answer every 6 s), one poll
# period for the hand-over at the next EFC query's echo, and a second for the captures.
limit_s=16
scenario=steady
seed=3

start_sim --scenario "$scenario" --seed "$seed" --fault "$kind@$fault_at_s:$amount"
write_settings 12
start_monitor

# shown_after T: succeeds when the panel shows, consistently, a status answer asked after T.
shown_after() {
    capture live
    local result
    result=$("$RIVO_CHECK" shown "$record" "$scenario" "$seed" "$out/live.png") || {
        echo "$(sim_time) $result" >>"$out/shown.log"
        cp "$out/live.png" "$out/disagreeing.png"  # the latest panel that did not add up
        return 1
    }
    echo "$(sim_time) $result" >>"$out/shown.log"
    awk -v r="$result" -v t="$1" 'BEGIN { split(r, f, " "); exit !(f[2] != "none" && f[3] + 0 > t) }'
}

# Before the fault: the panel follows the receiver.
until shown_after 0; do
    [ "$(sim_time | cut -d. -f1)" -lt $fault_at_s ] || fail "no status answer on the panel before the fault"
    sleep 1
done
say "panel live before the fault: $(tail -n 1 "$out/shown.log")"

before() { awk -v now="$(sim_time)" -v end="$1" 'BEGIN { exit !(now < end + 0.5) }'; }
if [ -n "${line_bytes:-}" ]; then
    fault_end_s=$fault_at_s
    while before "$fault_end_s"; do
        sleep 0.5
        fault_end_s=$("$RIVO_CHECK" linefree "$record" "$scenario" "$seed" $fault_at_s "$line_bytes" $paced)
    done
else
    while before "$fault_end_s"; do sleep 0.5; done
fi
say "fault $kind:$amount over at ${fault_end_s} s"
recovered_s=""
while :; do
    if shown_after "$fault_end_s"; then
        recovered_s=$(awk -v now="$(sim_time)" -v end="$fault_end_s" 'BEGIN { printf "%.1f", now - end }')
        break
    fi
    awk -v now="$(sim_time)" -v end="$fault_end_s" -v lim=$((limit_s + 10)) 'BEGIN { exit !(now - end < lim) }' || break
    kill -0 "$monitor_pid" 2>/dev/null || fail "rivo-monitor ended during the fault"
    sleep 0.5
done
commands >"$out/commands.txt"
record_s=$(awk -v end="$fault_end_s" '$1 != "linefeed" && $2 >= 0 {
        if ($4 == ":SYST:STAT?" && $2 > end && !asked) asked = 1
        else if ($4 == ":DIAG:ROSC:EFC:ABS?" && asked) { printf "%.1f", $2 - end; exit }
    }' "$out/commands.txt")
[ -n "$recovered_s" ] || fail "no fresh panel within $((limit_s + 10)) s of the fault's end (see $out/shown.log)"
echo "RECOVERY $kind:$amount ${recovered_s} s to a fresh panel in the window (the record allows a hand-over from ${record_s:-?} s; limit ${limit_s} s)"
awk -v r="$recovered_s" -v l=$limit_s 'BEGIN { exit !(r <= l) }' ||
    fail "fresh values only ${recovered_s} s after the fault's end"
kill -0 "$monitor_pid" 2>/dev/null || fail "rivo-monitor ended"
keys Escape
wait_monitor_exit 10
[ "$monitor_status" -eq 0 ] || fail "rivo-monitor ended with status $monitor_status"
say "PASS"
