#!/usr/bin/env bash
# The service unit template: systemd finds nothing wrong with an instance of it, it runs the
# monitor headless with the instance's settings and HTTP address, and its hardening leaves a
# low exposure. Usage: service_unit.sh UNIT RIVO_MONITOR
set -euo pipefail
unit_source=$1
monitor=$2
work=$(mktemp -d /tmp/rivo-unit.XXXXXX)
trap 'rm -rf "$work"' EXIT
# The unit names the packaged program; the built one stands in for it here.
sed "s|/usr/bin/rivo-monitor|$monitor|" "$unit_source" >"$work/rivo-monitor@receiver.service"
systemd-analyze verify --man=no "$work/rivo-monitor@receiver.service"
grep -q -- '^ExecStart=.* --headless --settings /etc/rivo/%i.set --http ${RIVO_HTTP}' \
    "$work/rivo-monitor@receiver.service" || { echo "FAIL: ExecStart is not the headless service"; exit 1; }
exposure=$(systemd-analyze security --offline=yes "$work/rivo-monitor@receiver.service" 2>&1 |
    sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
echo "systemd-analyze security: exposure $exposure"
awk -v e="$exposure" 'BEGIN { exit !(e != "" && e <= 2.0) }' ||
    { echo "FAIL: exposure ${exposure:-unknown}, more than 2.0"; exit 1; }
echo "PASS"
