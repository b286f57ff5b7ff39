#!/usr/bin/env bash
# Without --headless and without a display, the monitor ends with status 1 and a message
# that there is none, naming --headless.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/web_lib.sh"

start_sim --scenario steady
write_settings 12
# No display, no --headless: a clear message naming the option, status 1.
set +e
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$RIVO_MONITOR") >"$out/nodisplay.out" 2>"$out/nodisplay.err"
status=$?
set -e
cat "$out/nodisplay.err"
[ "$status" -eq 1 ] || fail "without a display rivo-monitor ended with $status, not 1"
grep -q "No display" "$out/nodisplay.err" || fail "no \"No display\" message"
grep -q -- "--headless" "$out/nodisplay.err" || fail "the message does not name --headless"

say "PASS"
