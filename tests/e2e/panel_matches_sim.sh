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
sleep 1  # the echo comes back and the update is drawn and shown; the next query is 2 s off
capture panel
commands >"$out/commands.txt"
# Status answers handed over by now: those asked before the last complete EFC query.
dispatched=$(awk '$1 != "linefeed" && $2 >= 0 {
        if ($4 == ":SYST:STAT?") asked++; else if ($4 == ":DIAG:ROSC:EFC:ABS?") handed = asked
    } END { print handed + 0 }' "$out/commands.txt")
result=$("$RIVO_CHECK" replay "$record" "$scenario" "$seed" "$out/panel.png") ||
    fail "$result"
say "$result"
shown=$(echo "$result" | awk '{ print $3 }')
[ "$shown" -eq "$dispatched" ] ||
    fail "the window shows status answer $shown, but $dispatched had been handed over"
keys Escape
wait_monitor_exit 10
[ "$monitor_status" -eq 0 ] || fail "rivo-monitor ended with status $monitor_status"
say "PASS"
