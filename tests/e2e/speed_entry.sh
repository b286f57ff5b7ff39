#!/usr/bin/env bash
# The SPEED entry: "s" opens the prompt in the command echo area, "30" and Enter set the update
# interval to 30 s; the clear command goes out again and the queries follow every 8 s
# (30 / 4 = 7.5, rounded to the even 8).
. "$(dirname "$0")/lib.sh"

start_sim --scenario steady
write_settings 12
start_monitor
wait_commands 4 40
keys s
prompt=""
for _ in $(seq 60); do  # the key is taken once the line is quiet
    capture prompt
    if prompt=$("$RIVO_CHECK" text "$out/prompt.png" 7 "SPEED: ? " 21); then break; fi
    sleep 0.1
done
[[ "$prompt" == found* ]] || fail "no \"SPEED: ? \" prompt on row 21"
say "prompt $prompt"
keys 3 0 Return
typed_at=$(sim_time)

# The second clear command, then three queries after it.
deadline=$((SECONDS + 45))
while :; do
    commands >"$out/commands.txt"
    after=$(awk '$1 != "linefeed" && $2 >= 0 { if (seen) n++; if ($4 == "*CLS" && ++cls == 2) seen = 1 }
                 END { print n + 0 }' "$out/commands.txt")
    [ "$after" -ge 3 ] && break
    [ $SECONDS -lt $deadline ] || { cat "$out/commands.txt"; fail "no clear command and three queries after the entry"; }
    sleep 0.5
done
cat "$out/commands.txt"
awk -v typed="$typed_at" '
    function bad(why) { print "FAIL: " why; failed = 1 }
    $1 == "linefeed" || $2 < 0 { next }
    $4 == "*CLS" && ++cls == 2 { clear = $1; last = $1; next }
    clear && k < 3 {
        k++
        printf "query %d (%s) starts %.3f s after the one before\n", k, $4, $1 - last
        if ($1 - last < 7.7 || $1 - last > 8.4) bad(sprintf("query %d came %.3f s after the one before, not 8 s", k, $1 - last))
        last = $1
    }
    END {
        if (!clear) bad("no second clear command")
        else if (clear < typed - 1) bad("the second clear command came before the entry")
        exit failed
    }' "$out/commands.txt" || fail "the queries do not follow every 8 s after the entry"
keys Escape
wait_monitor_exit 10
[ "$monitor_status" -eq 0 ] || fail "rivo-monitor ended with status $monitor_status"
say "PASS"
