#!/usr/bin/env bash
# The bytes the receiver sees and when: the clear command first, the EFC query one poll period
# (3 s at an update interval of 12 s) later, the status query one period after that; every
# character the character delay (0.05 s) after the one before, a carriage return as the only
# line end, never a line feed.
. "$(dirname "$0")/lib.sh"

start_sim --scenario steady
write_settings 12
start_monitor
wait_commands 4 40
keys Escape
wait_monitor_exit 10
commands >"$out/commands.txt"
cat "$out/commands.txt"

awk '
    function bad(why) { print "FAIL: " why; failed = 1 }
    $1 == "linefeed" { bad("a line feed reached the receiver at " $2); next }
    {
        n++; first[n] = $1; end[n] = $2; gap[n] = $3
        text[n] = $4; for (i = 5; i <= NF; i++) text[n] = text[n] " " $i
    }
    END {
        want[1] = "*CLS"; want[2] = ":DIAG:ROSC:EFC:ABS?"; want[3] = ":SYST:STAT?"
        want[4] = ":DIAG:ROSC:EFC:ABS?"
        for (k = 1; k <= 4; k++) {
            if (text[k] != want[k]) bad("command " k " is \"" text[k] "\", not \"" want[k] "\"")
            # Each character, the carriage return included, follows the one before after the
            # character delay: evenly 0.05 s apart, never bunched, never slow.
            spacing = (end[k] - first[k]) / length(want[k])
            if (spacing < 0.045 || spacing > 0.08 || gap[k] > 0.15)
                bad(sprintf("command %d: %.3f s a character on average, widest pause %.3f s", k, spacing, gap[k]))
            printf "command %d \"%s\": %.4f s a character, widest pause %.4f s\n", k, text[k], spacing, gap[k]
        }
        for (k = 2; k <= 4; k++) {
            period = first[k] - first[k - 1]
            printf "command %d starts %.3f s after command %d\n", k, period, k - 1
            if (period < 2.8 || period > 3.4) bad(sprintf("command %d starts %.3f s after command %d, not 3 s", k, period, k - 1))
        }
        exit failed
    }' "$out/commands.txt" || fail "the receiver saw the wrong bytes or timing"
[ "$monitor_status" -eq 0 ] || fail "rivo-monitor ended with status $monitor_status after ESC"
say "PASS"
