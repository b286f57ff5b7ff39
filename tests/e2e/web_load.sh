#!/usr/bin/env bash
# The HTTP view under a hostile load: 200 idle connections held open, 1,000 bad requests
# (oversized and countless headers, wrong methods, /../ paths, binary garbage) and a client
# that never reads. Meanwhile the monitor polls on time (commands 3 s apart, as the receiver's
# byte record shows), its memory stays flat, and a good request is answered afterwards.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/web_lib.sh"

serve_scenario steady
# Under AddressSanitizer freed memory stays in quarantine, so memory is judged in plain builds
# only: the build sets RIVO_SANITIZED to 1 when the sanitizers are built in.
export RIVO_SANITIZED="${RIVO_SANITIZED:-}"
load_from=$(sim_time)
web_check load "$url" "$out" "$monitor_pid" || fail "the view did not hold up under load"
load_to=$(sim_time)
wait_commands $(($(commands | wc -l) + 2)) 20
stop_monitor TERM
commands >"$out/commands.txt"

awk -v from="$load_from" -v to="$load_to" '
    $1 == "linefeed" { next }
    { start[++n] = $1 }
    END {
        for (k = 2; k <= n; k++) {
            if (start[k] < from - 3 || start[k - 1] > to) continue
            period = start[k] - start[k - 1]
            d = period - 3; if (d < 0) d = -d
            if (d > worst) worst = d
            count++
            if (d > 0.1) { printf "FAIL: command at %.3f s came %.3f s after the one before\n", start[k], period; bad = 1 }
        }
        printf "%d commands during the load (%.1f-%.1f s): periods 3 s within %.4f s\n", count, from, to, worst
        if (count < 10) { print "FAIL: too few commands during the load"; bad = 1 }
        exit bad
    }' "$out/commands.txt" | tee "$out/timing.txt"
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "the monitor did not poll on time under load"
say "PASS"
