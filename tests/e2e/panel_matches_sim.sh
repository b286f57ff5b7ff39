#!/usr/bin/env bash
# After a few status updates the window shows exactly what the monitor's own code draws for
# the answers the simulator gave: the panel rows (STATUS with the lock word, TRACK and VIEW with
# the counts, the position and the uptime) and every chart pixel (phase trace, EFC traces,
# lock marks, satellite bars at their columns), rebuilt from the simulator's record.
. "$(dirname "$0")/lib.sh"

scenario=satellites
seed=7
start_sim --scenario "$scenario" --seed "$seed"
write_settings 12
start_monitor
# *CLS, then four EFC/status pairs and the EFC query whose echo hands the fourth status
# answer to the status update.
wait_commands 10 60

# dispatched: status answers handed to the status update by now, those asked before the last
# complete EFC query (its echo hands the status answer before it over).
dispatched() {
    commands | awk '$1 != "linefeed" && $2 >= 0 {
            if ($4 == ":SYST:STAT?") asked++; else if ($4 == ":DIAG:ROSC:EFC:ABS?") handed = asked
        } END { print handed + 0 }'
}
# The window catches up with a handover within moments (the echo comes back, the update is
# drawn and shown); look until it shows the answer handed over last, with no handover between
# the look and the count, and matches it pixel for pixel.
deadline=$((SECONDS + 20))
while :; do
    before=$(dispatched)
    capture panel
    after=$(dispatched)
    if result=$("$RIVO_CHECK" replay "$record" "$scenario" "$seed" "$out/panel.png"); then
        shown=$(echo "$result" | awk '{ print $3 }')
        [ "$before" -eq "$after" ] && [ "$shown" -eq "$after" ] && break
        why="the window shows status answer $shown, but $after had been handed over"
    else
        why=$result
    fi
    [ $SECONDS -lt $deadline ] || { commands >"$out/commands.txt"; fail "$why"; }
    sleep 0.2
done
say "$result"
keys Escape
wait_monitor_exit 10
[ "$monitor_status" -eq 0 ] || fail "rivo-monitor ended with status $monitor_status"
say "PASS"
