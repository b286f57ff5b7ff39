#!/usr/bin/env bash
# scripts/demo on a machine without a display: it says so before building, runs the monitor
# headless against the simulator, prints the address of its page (which answers, and shows a
# report) and where the snapshot PNG is, and Ctrl-C (SIGINT to its process group, as a terminal
# sends it) ends the demo, the monitor and the simulator, leaving no folder behind. Its install
# step finds every package there and asks no package server. Usage: demo_headless.sh BUILD_DIR
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/web_lib.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1

# Its own process group, so that the signal reaches every process of the demo as a terminal's
# Ctrl-C does, and so that nothing of it is left to hide among the case's other processes.
# apt-get is out of reach: every package is installed here, so the demo must not need it.
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "apt-get was called: $*" >&2\nexit 1\n' >"$work/bin/apt-get"
chmod +x "$work/bin/apt-get"
env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" CMAKE_BUILD_PARALLEL_LEVEL=4 \
    setsid "$root/scripts/demo" --build "$build" >"$out/demo.out" 2>"$out/demo.err" &
demo_pid=$!
stop_demo() { kill -TERM -- "-$demo_pid" 2>/dev/null || true; }
# The clean-up ends with the status the case ended with, which stop_demo must not replace.
trap 'rc=$?; stop_demo; set +e; (exit "$rc"); cleanup' EXIT

deadline=$((SECONDS + 20))
until grep -q 'no display found' "$out/demo.out"; do
    [ $SECONDS -lt $deadline ] || fail "the demo did not say at once that there is no display"
    sleep 0.1
done
head -n 1 "$out/demo.out" | grep -q 'no display found' ||
    fail "the demo said there is no display only after: $(head -n 3 "$out/demo.out")"
say "the demo said at once that there is no display"

deadline=$((SECONDS + 400))
until url=$(sed -n 's|^Open \(http://127\.0\.0\.1:[0-9]*\)/ in a browser.*|\1|p' "$out/demo.out") && [ -n "$url" ]; do
    kill -0 "$demo_pid" 2>/dev/null || { cat "$out/demo.out" "$out/demo.err"; fail "the demo ended early"; }
    [ $SECONDS -lt $deadline ] || fail "the demo printed no address within 400 s"
    sleep 0.5
done
snapshot=$(grep -A1 '^Open ' "$out/demo.out" | sed -n '2s|^\(/.*\.png\) after each report.*|\1|p')
[ -n "$snapshot" ] || fail "the demo did not say where the snapshot is: $(cat "$out/demo.out")"
say "the demo prints $url/ and the snapshot $snapshot"
web_check wait-reports "$url" 1 60
curl -fsS "$url/" -o "$out/page.html" || fail "the page at $url/ does not answer"
grep -qi '<html' "$out/page.html" || fail "$url/ is no page"
for _ in $(seq 50); do [ -s "$snapshot" ] && break; sleep 0.1; done
[ -s "$snapshot" ] || fail "no snapshot at $snapshot"
folder=$(dirname "$snapshot")

members() { pgrep -g "$demo_pid" 2>/dev/null || true; }
say "Ctrl-C to the demo's $(members | wc -l) processes"
kill -INT -- "-$demo_pid"
deadline=$((SECONDS + 10))
while kill -0 "$demo_pid" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "the demo still runs 10 s after Ctrl-C"
    sleep 0.1
done
set +e
wait "$demo_pid"
status=$?
set -e
[ "$status" -eq 0 ] || fail "the demo ended with status $status after Ctrl-C: $(cat "$out/demo.err")"
sleep 0.2
left=$(members)
[ -z "$left" ] || fail "still running after the demo ended: $(ps -o pid,args -p "$(echo $left | tr ' ' ,)")"
curl -fsS -m 2 "$url/" >/dev/null 2>&1 && fail "the page still answers after Ctrl-C"
[ ! -e "$folder" ] || fail "the demo left its folder $folder"
grep -q 'apt-get was called' "$out/demo.err" && fail "the demo called apt-get with every package installed"
say "the page answered at $url/, Ctrl-C ended the demo, the monitor and the simulator"

# The holdover scenario is joined a minute before its holdover, and --keep keeps the folder
# under $XDG_STATE_HOME, named in the last line, with a session record rivo-sim replays.
env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" XDG_STATE_HOME="$work/state" \
    "$root/scripts/demo" --start-at soon --build "$build" >"$out/bad.out" 2>"$out/bad.err" &&
    fail "the demo took --start-at soon"
grep -q -- "--start-at needs seconds" "$out/bad.err" || fail "no word on --start-at soon: $(cat "$out/bad.err")"
env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" XDG_STATE_HOME="$work/state" \
    CMAKE_BUILD_PARALLEL_LEVEL=4 setsid "$root/scripts/demo" --scenario holdover --keep \
    --build "$build" >"$out/keep.out" 2>"$out/keep.err" &
demo_pid=$!
started=$SECONDS
deadline=$((SECONDS + 200))
kept=""
until [ -n "$kept" ] && grep -q ',"HOLD",' "$kept/rivo.csv" 2>/dev/null; do
    kill -0 "$demo_pid" 2>/dev/null || { cat "$out/keep.out" "$out/keep.err"; fail "the demo ended early"; }
    [ $SECONDS -lt $deadline ] || fail "no holdover in the kept log within 200 s"
    kept=$(find "$work/state/rivo" -maxdepth 1 -name 'demo-*' -type d 2>/dev/null | head -n 1 || true)
    sleep 1
done
say "the holdover came $((SECONDS - started)) s after the demo started"
kill -INT -- "-$demo_pid"
wait "$demo_pid" || fail "the kept demo ended with status $? after Ctrl-C"
last=$(tail -n 1 "$out/keep.out")
[ "$last" = "Kept $kept (RIVO.SET, the data log rivo.csv, the session record sim-record.txt)" ] ||
    fail "the last line does not name the kept folder $kept: $last"
[ -d "$kept" ] && [ -s "$kept/rivo.csv" ] || fail "the folder $kept was not kept"
head -n 1 "$kept/sim-record.txt" | grep -q '^# rivo session record' ||
    fail "sim-record.txt is no session record: $(head -n 1 "$kept/sim-record.txt")"
"$RIVO_SIM" --replay "$kept/sim-record.txt" --duration 1 >"$out/replay.out" 2>"$out/replay.err" ||
    fail "rivo-sim --replay refused the kept record: $(cat "$out/replay.err")"
say "PASS: kept in $kept, its record replays"
