#!/usr/bin/env bash
# Starts rivo-sim, asks it for the status screen over its pseudo-terminal, checks the answer
# and the byte record, stops it with SIGTERM and checks that it cleaned up after itself.
set -euo pipefail

sim="$1"
work="$(mktemp -d)"
pid=""
cleanup() {
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then kill -TERM "$pid"; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [[ -s "$work/err" ]] && sed 's/^/rivo-sim: /' "$work/err" >&2
    exit 1
}

"$sim" --speed 115200 --seed 3 --record-bytes "$work/record" >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 100); do
    [[ -s "$work/out" ]] && break
    sleep 0.05
done
link="$(head -n 1 "$work/out")"
[[ -L "$link" ]] || fail "no symlink at the printed path '$link'"
[[ -c "$link" ]] || fail "'$link' does not lead to a terminal"

exec 3<>"$link"
printf ':SYST:STAT?\r' >&3
expected_bytes=$((12 + 1 + 24 * 80 + 5))  # echo, CR LF, the screen, the prompt
started_ns="$(date +%s%N)"
timeout 10 head -c "$expected_bytes" <&3 >"$work/reply" || fail "short answer"
took_ms=$((($(date +%s%N) - started_ns) / 1000000))
# 1938 bytes at 11520 bytes a second cannot arrive in much less than 168 ms.
((took_ms >= 150)) || fail "answer came in $took_ms ms, faster than the line speed allows"
exec 3>&-

[[ "$(head -n 1 "$work/reply")" == $':SYST:STAT?\r' ]] || fail "echo is not the command"
[[ "$(tail -c 5 "$work/reply")" == "scpi>" ]] || fail "answer does not end with the prompt"
screen_lines="$(sed -n '2,25p' "$work/reply")"
[[ "$(printf '%s\n' "$screen_lines" | awk 'length($0) != 79 || substr($0, 79) != "\r"' | wc -l)" == 0 ]] ||
    fail "status screen lines are not 78 characters and CR LF"
[[ "$(printf '%s\n' "$screen_lines" | sed -n 4p | cut -c 2-3)" == ">>" ]] || fail "not locked"

[[ "$(cut -d ' ' -f 2 "$work/record" | tr -d '\n')" == "3a535953543a535441543f0d" ]] ||
    fail "record does not hold the bytes sent"

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[[ "$status" == 0 ]] || fail "exit status $status after SIGTERM"
[[ ! -e "$link" && ! -L "$link" ]] || fail "symlink left behind"
[[ ! -e "$(dirname "$link")" ]] || fail "temporary folder left behind"

# A path that holds an ordinary file is not replaced.
echo keep >"$work/plain"
if "$sim" --link "$work/plain" --duration 1 >/dev/null 2>"$work/err"; then
    fail "replaced an ordinary file"
fi
[[ "$(cat "$work/plain")" == keep ]] || fail "ordinary file changed"
grep -q "not a symlink" "$work/err" || fail "no reason given for refusing the path"
echo "rivo-sim smoke test passed"
