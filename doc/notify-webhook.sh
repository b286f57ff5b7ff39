#!/bin/sh
# An --on-event command for rivo-monitor: posts each event as JSON to a webhook with curl
# (a chat room, an uptime monitor, a home automation hub).
#   rivo-monitor --headless --on-event /usr/share/doc/rivo/examples/notify-webhook.sh ...
# Set RIVO_WEBHOOK_URL in the service's environment (/etc/rivo/NAME.env). rivo-monitor runs it
# without a shell of its own: the event's message is $1, the rest is in RIVO_* variables
# (rivo-monitor(1), EVENTS). curl's failure (status 22 for an HTTP error) is said on the journal.
set -eu
: "${RIVO_WEBHOOK_URL:?set RIVO_WEBHOOK_URL to the webhook's address}"
# A JSON string: backslashes and quotes escaped, control characters dropped.
json() { printf '%s' "$1" | tr -d '\000-\037' | sed 's/\\/\\\\/g; s/"/\\"/g'; }
# A JSON number as the monitor writes its figures, or null for none (RIVO_EFC before the EFC
# is known) or anything that is not one.
number() {
    if printf '%s' "$1" | grep -Eqx -- '-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?'; then
        printf '%s' "$1"
    else
        printf null
    fi
}
body=$(printf '{"text":"%s","event":"%s","receiver":"%s","time":"%s","lock_state":"%s","holdover_s":%s,"pps_offset_ns":%s,"efc":%s}' \
    "$(json "$1")" "$(json "$RIVO_EVENT")" "$(json "$RIVO_NAME")" "$(json "$RIVO_TIME")" \
    "$(json "$RIVO_LOCK_STATE")" "$(number "${RIVO_HOLDOVER_SECONDS:-}")" \
    "$(number "${RIVO_PPS_OFFSET_NS:-}")" "$(number "${RIVO_EFC:-}")")
exec curl --silent --show-error --fail --max-time 30 \
    --header 'Content-Type: application/json' --data-binary "$body" "$RIVO_WEBHOOK_URL"
