#!/usr/bin/env bash
# The two --on-event examples in doc/, run as rivo-monitor runs them (the message as the one
# argument, the event in RIVO_* variables) against stand-ins for sendmail and curl that keep
# what they were given.
set -euo pipefail
doc=${1:?usage: notify_examples_test.sh DOC_FOLDER}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cat >"$work/sendmail" <<'STANDIN'
#!/bin/sh
printf '%s\n' "$@" >"$(dirname "$0")/sendmail.args"
cat >"$(dirname "$0")/sendmail.mail"
STANDIN
cat >"$work/curl" <<'STANDIN'
#!/bin/sh
printf '%s\n' "$@" >"$(dirname "$0")/curl.args"
STANDIN
chmod +x "$work/sendmail" "$work/curl"

export RIVO_EVENT=lock_regained RIVO_TIME=2026-12-31T04:12:00.000Z RIVO_NAME=shack
export RIVO_PORT=/dev/ttyUSB0 RIVO_LOCK_STATE=LOCKED RIVO_HOLDOVER_SECONDS=1206
export RIVO_PPS_OFFSET_NS=-17 RIVO_EFC=19750
message='shack: lock regained after 20 min 6 s (HOLD RECOVER), EFC 19751 -> 19748, 1PPS -17 ns "ok"'

# The stand-ins are found on PATH, as the system's own would be.
PATH="$work:$PATH" RIVO_MAIL_TO=ops@example.org "$doc/notify-mail.sh" "$message"
grep -qx -- 'ops@example.org' "$work/sendmail.args" || fail "sendmail not given the address"
grep -qx -- '-oi' "$work/sendmail.args" || fail "sendmail would end the mail at a lone dot"
grep -qx 'Subject: \[rivo shack\] lock_regained' "$work/sendmail.mail" || fail "no subject"
grep -qxF -- "$message" "$work/sendmail.mail" || fail "the message is not in the mail"
grep -q '^holdover: *1206 s$' "$work/sendmail.mail" || fail "the holdover is not in the mail"

PATH="$work:$PATH" RIVO_WEBHOOK_URL=http://127.0.0.1:9/hook "$doc/notify-webhook.sh" "$message"
tail -n 1 "$work/curl.args" | grep -qx 'http://127.0.0.1:9/hook' || fail "curl not given the URL"
grep -qx -- '--fail' "$work/curl.args" || fail "an HTTP error would pass for success"
body=$(grep '^{' "$work/curl.args")
python3 - "$body" "$message" <<'CHECK' || fail "the webhook's body is not the event as JSON: $body"
import json, sys
doc = json.loads(sys.argv[1])
assert doc["text"] == sys.argv[2], doc
assert doc["event"] == "lock_regained", doc
# The figures as numbers, not strings.
assert doc["holdover_s"] == 1206 and doc["pps_offset_ns"] == -17 and doc["efc"] == 19750, doc
CHECK

# An EFC not yet known is null, a fraction stays one.
RIVO_EFC= RIVO_PPS_OFFSET_NS=-1.5e-05 PATH="$work:$PATH" RIVO_WEBHOOK_URL=http://127.0.0.1:9/hook \
    "$doc/notify-webhook.sh" "$message"
body=$(grep '^{' "$work/curl.args")
python3 - "$body" <<'CHECK' || fail "the webhook's figures are not numbers or null: $body"
import json, sys
doc = json.loads(sys.argv[1])
assert doc["efc"] is None and doc["pps_offset_ns"] == -1.5e-05, doc
CHECK

# Without its address the webhook says so and fails; rivo-monitor says the status.
if env -u RIVO_WEBHOOK_URL PATH="$work:$PATH" "$doc/notify-webhook.sh" "$message" 2>"$work/err"; then
    fail "the webhook ran without an address"
fi
grep -q RIVO_WEBHOOK_URL "$work/err" || fail "no word on the missing address"
echo PASS
