#!/bin/sh
# An --on-event command for rivo-monitor: mails each event through the system's sendmail.
#   rivo-monitor --headless --on-event /usr/share/doc/rivo/examples/notify-mail.sh ...
# Set RIVO_MAIL_TO in the service's environment (/etc/rivo/NAME.env); root when unset.
# sendmail is the first on PATH (Debian's MTAs put it in /usr/sbin), or /usr/sbin/sendmail.
# rivo-monitor runs it without a shell of its own: the event's message is $1, the rest is in
# RIVO_* variables (rivo-monitor(1), EVENTS). A non-zero status is said on the journal.
set -eu
to=${RIVO_MAIL_TO:-root}
sendmail=$(command -v sendmail) || sendmail=/usr/sbin/sendmail
{
    printf 'To: %s\n' "$to"
    printf 'Subject: [rivo %s] %s\n' "$RIVO_NAME" "$RIVO_EVENT"
    printf 'Content-Type: text/plain; charset=utf-8\n\n'
    printf '%s\n\n' "$1"
    printf 'time:             %s\n' "$RIVO_TIME"
    printf 'receiver:         %s on %s\n' "$RIVO_NAME" "$RIVO_PORT"
    printf 'lock state:       %s\n' "$RIVO_LOCK_STATE"
    printf 'holdover:         %s s\n' "$RIVO_HOLDOVER_SECONDS"
    printf '1PPS offset:      %s ns\n' "$RIVO_PPS_OFFSET_NS"
    printf 'EFC:              %s\n' "$RIVO_EFC"
} | "$sendmail" -oi -- "$to"
