#!/usr/bin/env bash
# rivo-sim --replay on what is no session record: a folder, a device, a FIFO, a file whose
# first line is not a record's header. Each is refused with a message and status 1. Then a
# 65 MB record replays in the memory a short one takes: the record is read as a stream.
set -euo pipefail
# In a sanitized build freed memory is held in quarantine, which would count as the replay's;
# without it the peak is the memory in use, as in a plain build. (No effect in a plain build.)
export ASAN_OPTIONS="quarantine_size_mb=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

sim="$1"
work="$(mktemp -d)"
pid=""
cleanup() {
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then kill -TERM "$pid"; wait "$pid" || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

mkfifo "$work/fifo"
printf '0.000000 > *CLS\\r\n' >"$work/notes.txt"
for path in /tmp /dev/zero "$work/fifo" "$work/notes.txt" "$work/missing"; do
    status=0
    timeout 20 "$sim" --link "$work/tty" --replay "$path" --duration 5 >/dev/null 2>"$work/err" || status=$?
    [[ "$status" == 1 ]] || fail "--replay $path: status $status, not 1"
    grep -q "^rivo-sim: .*$path" "$work/err" || fail "--replay $path: no message naming it: $(cat "$work/err")"
    echo "refused $path: $(cat "$work/err")"
done

# record FILE COUNT: a session record of COUNT polls of the EFC value.
record() {
    awk -v polls="$2" 'BEGIN {
        print "# rivo session record 1, by rivo-monitor test, started 2026-12-21T04:27:24.781Z"
        for (i = 0; i < polls; i++) {
            t = i * 3
            printf "%.6f > :DIAG:ROSC:EFC:ABS?\\r\n%.6f < :DIAG:ROSC:EFC:ABS?\\r\\n\n", t, t + 0.003
            printf "%.6f <  +%d\\r\\n\n%.6f < scpi>\n", t + 0.02, 19000 + i % 1000, t + 0.03
        }
    }' >"$1"
}

# peak_kb FILE: the simulator's peak resident memory, in kB, replaying FILE, after it answered
# a matching command, one that the record holds nowhere (a look through all of it) and
# another matching one.
peak_kb() {
    : >"$work/out"
    "$sim" --link "$work/tty" --replay "$1" >"$work/out" 2>"$work/err" &
    pid=$!
    for _ in $(seq 1200); do
        [[ -s "$work/out" ]] && break
        kill -0 "$pid" 2>/dev/null || fail "rivo-sim ended: $(cat "$work/err")"
        sleep 0.05
    done
    [[ -s "$work/out" ]] || fail "rivo-sim did not start within a minute"
    exec 3<>"$work/tty"
    printf ':DIAG:ROSC:EFC:ABS?\r' >&3
    timeout 10 head -c 32 <&3 >/dev/null || fail "no answer from the replay of $1"
    printf '*RST\r:DIAG:ROSC:EFC:ABS?\r' >&3
    timeout 30 head -c 32 <&3 >/dev/null || fail "no answer after an unknown command from $1"
    exec 3>&-
    awk '$1 == "VmHWM:" { print $2 }' "/proc/$pid/status"
    kill -TERM "$pid"
    wait "$pid" || true
    pid=""
}

record "$work/short.txt" 1000

# A record whose last line was cut short as it was written replays, with a warning naming it.
cp "$work/short.txt" "$work/cut.txt"
printf '3000.000000 > :DIAG:RO' >>"$work/cut.txt"
"$sim" --link "$work/tty" --replay "$work/cut.txt" --duration 1 >/dev/null 2>"$work/err" ||
    fail "a record with a cut last line is refused: $(cat "$work/err")"
grep -q "^rivo-sim: replay: $work/cut.txt:4002: the last line has no line end" "$work/err" ||
    fail "no warning naming the cut line: $(cat "$work/err")"
record "$work/long.txt" 500000
short_kb=$(peak_kb "$work/short.txt")
long_kb=$(peak_kb "$work/long.txt")
echo "peak memory: $short_kb kB replaying $(stat -c %s "$work/short.txt") bytes," \
    "$long_kb kB replaying $(stat -c %s "$work/long.txt") bytes"
[[ -n "$short_kb" && -n "$long_kb" ]] || fail "no peak memory in /proc"
((long_kb - short_kb < 8192)) || fail "the long record took $((long_kb - short_kb)) kB more than the short one"
echo "rivo-sim replay file test passed"
