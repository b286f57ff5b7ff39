#!/usr/bin/env bash
# SIGTERM and SIGINT end the windowed monitor within a second (stop_limit_s, see lib.sh) with
# status 0, wherever in its poll cycle they land: while it sends a command (character pauses),
# while it reads a reply, and while it waits for the next expiry (a wait of up to three seconds).
. "$(dirname "$0")/lib.sh"

start_sim --scenario steady
write_settings 12
for round in 1 2 3 4 5 6 7 8; do
    start_monitor
    wait_commands $((round + 1)) 60
    # Offsets spread over the 3 s between commands, each round at another point of it.
    sleep "$(awk -v r="$round" 'BEGIN { printf "%.2f", (r * 0.41) % 3 }')"
    signal=TERM
    [ $((round % 2)) -eq 0 ] && signal=INT
    sent_s=$(now_s)
    kill -"$signal" "$monitor_pid"
    while kill -0 "$monitor_pid" 2>/dev/null; do
        took=$(awk -v now="$(now_s)" -v sent="$sent_s" 'BEGIN { print now - sent }')
        awk -v t="$took" -v limit=$stop_limit_s 'BEGIN { exit !(t > limit) }' &&
            fail "SIG$signal: still running after $stop_limit_s s (round $round)"
        sleep 0.02
    done
    took=$(awk -v now="$(now_s)" -v sent="$sent_s" 'BEGIN { printf "%.3f", now - sent }')
    wait_monitor_exit 5
    [ "$monitor_status" -eq 0 ] || fail "SIG$signal: status $monitor_status (round $round)"
    say "round $round: SIG$signal ended the monitor in $took s"
done
say "PASS: every stop signal ended the monitor within $stop_limit_s s with status 0"
