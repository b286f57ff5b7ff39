#!/usr/bin/env bash
# Keys held with Alt, Ctrl or Super are keys with an extended code, which the monitor ignores:
# Alt+s, Ctrl+s and Super+s open no SPEED entry and polling goes on at its 3 s period, and
# inside the entry Alt with digits types nothing: after Alt+3 Alt+0 and then 1 5 Enter the
# update interval is 15 s (queries every 4 s), not 3015 s.
. "$(dirname "$0")/lib.sh"

start_sim --scenario steady
write_settings 12
start_monitor
wait_commands 4 40

# prompt_shown NAME: whether the window shows "SPEED: ? " on row 21 (captured as NAME.png).
prompt_shown() {
    capture "$1"
    "$RIVO_CHECK" text "$out/$1.png" 7 "SPEED: ? " 21 >/dev/null
}

before=$(commands | awk '$1 != "linefeed" && $2 >= 0' | wc -l)
keys alt+s ctrl+s super+s
# An "s" is taken once the line is quiet, within a poll period; look for longer than that.
deadline=$((SECONDS + 5))
while [ $SECONDS -lt $deadline ]; do
    ! prompt_shown modified || fail "a modified s opened the SPEED entry"
    sleep 0.25
done
wait_commands $((before + 2)) 15  # an open entry would have stopped polling
say "Alt+s, Ctrl+s and Super+s: no prompt, polling goes on"

keys s
deadline=$((SECONDS + 10))
until prompt_shown prompt; do
    [ $SECONDS -lt $deadline ] || fail "no \"SPEED: ? \" prompt on row 21 after s"
    sleep 0.1
done
keys alt+3 alt+0
sleep 0.5
capture after_alt_digits
# The prompt with nothing typed after it: the rest of the echo area stays blank.
"$RIVO_CHECK" text "$out/after_alt_digits.png" 7 "SPEED: ?          " 21 >/dev/null ||
    fail "Alt with digits typed something into the SPEED entry"
keys 1 5 Return

# After the second clear command the queries come every 4 s (15 / 4 = 3.75, rounded to 4).
deadline=$((SECONDS + 30))
while :; do
    commands >"$out/commands.txt"
    after=$(awk '$1 != "linefeed" && $2 >= 0 { if (seen) n++; if ($4 == "*CLS" && ++cls == 2) seen = 1 }
                 END { print n + 0 }' "$out/commands.txt")
    [ "$after" -ge 2 ] && break
    [ $SECONDS -lt $deadline ] || { cat "$out/commands.txt"; fail "no clear command and two queries after the entry"; }
    sleep 0.5
done
awk '
    $1 == "linefeed" || $2 < 0 { next }
    $4 == "*CLS" && ++cls == 2 { last = $1; k = 0; next }
    cls >= 2 && k < 2 {
        k++
        gap = $1 - last
        printf "query %d comes %.3f s after the one before\n", k, gap
        if (gap < 3.7 || gap > 4.4) failed = 1
        last = $1
    }
    END { exit failed }' "$out/commands.txt" || fail "the queries after the entry do not come every 4 s"
keys Escape
wait_monitor_exit 10
[ "$monitor_status" -eq 0 ] || fail "rivo-monitor ended with status $monitor_status"
say "PASS"
