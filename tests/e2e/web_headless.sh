#!/usr/bin/env bash
# The monitor as a service: --headless with no display at all (DISPLAY unset) runs, polls and
# draws as with a window; its HTTP view serves the picture, the same one the snapshot file
# holds; SIGTERM and SIGINT end it within a second with status 0.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/web_lib.sh"

start_sim --scenario steady
write_settings 12

for signal in TERM INT; do
    start_headless --http 127.0.0.1:0 --snapshot "$work/screen.png"
    wait_view
    say "headless monitor at $url"
    web_check wait-reports "$url" 2 40
    # The page and the picture are there, and the snapshot file is the served picture.
    python3 - "$url" "$work/screen.png" <<'PY' || fail "the view or the snapshot is wrong"
import sys, time, urllib.request
base, path = sys.argv[1], sys.argv[2]
page = urllib.request.urlopen(base + "/", timeout=10).read().decode()
assert "<img id=\"picture\"" in page and "/screen.png" in page, page[:400]
for attempt in range(20):
    served = urllib.request.urlopen(base + "/screen.png", timeout=10).read()
    with open(path, "rb") as f:
        kept = f.read()
    if served == kept:
        print("snapshot file = /screen.png, %d bytes" % len(kept))
        sys.exit(0)
    time.sleep(0.3)  # a report came in between
sys.exit("the snapshot file never matched /screen.png")
PY
    [ -z "$(ls -A "$work" | grep '\.tmp$' || true)" ] || fail "a temporary snapshot file was left behind"
    # Headless, the events go to standard error too: the started event here.
    grep -v -e "HTTP view at" -e "^rivo-monitor: headless: port " \
        -e "^rivo-monitor: [a-z_]*: ttyRIVO: " "$out/monitor.err" &&
        fail "rivo-monitor said more than where its view is, what it does and its events"
    stop_monitor "$signal"
    [ "$monitor_status" -eq 0 ] || fail "SIG$signal ended rivo-monitor with status $monitor_status"
done

# A fatal start-up report goes to standard error with status 1, without waiting for a key.
rm -f "$work/RIVO.SET"
start_headless
wait_monitor_exit 5
[ "$monitor_status" -eq 1 ] || fail "a missing settings file ended rivo-monitor with $monitor_status"
grep -q "File not found" "$out/monitor.err" || fail "no fatal report on standard error"
say "PASS"
