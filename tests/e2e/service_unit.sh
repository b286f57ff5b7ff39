#!/usr/bin/env bash
# The service unit template as `cmake --install` leaves it: its ExecStart names the program
# where the install put it (an install-time --prefix, and /usr/local under a DESTDIR), systemd
# finds nothing wrong with an instance of it, it runs the monitor headless with the instance's
# settings and HTTP address, it reloads with SIGHUP, and its hardening leaves a low exposure.
# The logrotate snippet comes with it. Usage: service_unit.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d /tmp/rivo-unit.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install failed"; }
unit="$prefix/lib/systemd/system/rivo-monitor@.service"
[ -f "$unit" ] || fail "no unit at $unit"
[ -x "$prefix/bin/rivo-monitor" ] || fail "no program at $prefix/bin/rivo-monitor"
grep -q -- "^ExecStart=$prefix/bin/rivo-monitor --headless --settings /etc/rivo/%i.set --http \${RIVO_HTTP}" "$unit" ||
    fail "ExecStart does not name the installed program as the headless service: $(grep ExecStart= "$unit")"
grep -qx 'ExecReload=/bin/kill -HUP $MAINPID' "$unit" || fail "no ExecReload sending SIGHUP"
grep -qx "Type=notify" "$unit" || fail "the unit is not Type=notify"
grep -q "^WatchdogSec=[1-9]" "$unit" || fail "the unit keeps no watchdog"
instance="$prefix/lib/systemd/system/rivo-monitor@receiver.service"
cp "$unit" "$instance"
systemd-analyze verify --man=no "$instance"
echo "systemd-analyze verify: the unit installed under $prefix is sound"

exposure=$(systemd-analyze security --offline=yes "$instance" 2>&1 |
    sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
echo "systemd-analyze security: exposure $exposure"
awk -v e="$exposure" 'BEGIN { exit !(e != "" && e <= 2.0) }' ||
    fail "exposure ${exposure:-unknown}, more than 2.0"

# rivo-fleet's unit beside it: the installed program, sound, and as little exposed.
fleet_unit="$prefix/lib/systemd/system/rivo-fleet.service"
[ -f "$fleet_unit" ] || fail "no unit at $fleet_unit"
grep -q -- "^ExecStart=$prefix/bin/rivo-fleet --mqtt \${RIVO_MQTT} --http \${RIVO_HTTP}" "$fleet_unit" ||
    fail "the fleet's ExecStart does not name the installed program: $(grep ExecStart= "$fleet_unit")"
systemd-analyze verify --man=no "$fleet_unit"
fleet_exposure=$(systemd-analyze security --offline=yes "$fleet_unit" 2>&1 |
    sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
echo "systemd-analyze security: rivo-fleet.service exposure $fleet_exposure"
awk -v e="$fleet_exposure" 'BEGIN { exit !(e != "" && e <= 2.0) }' ||
    fail "the fleet's exposure ${fleet_exposure:-unknown}, more than 2.0"

# Staged for /usr/local, as a package build or a later copy would be: the unit names
# /usr/local/bin, and the logrotate snippet goes beside it under the prefix.
DESTDIR="$work/dest" cmake --install "$build" --prefix /usr/local >"$work/install-dest.log" ||
    { cat "$work/install-dest.log"; fail "cmake --install with DESTDIR failed"; }
grep -q '^ExecStart=/usr/local/bin/rivo-monitor ' "$work/dest/usr/local/lib/systemd/system/rivo-monitor@.service" ||
    fail "under DESTDIR the unit does not name /usr/local/bin/rivo-monitor"
grep -q 'systemctl reload' "$work/dest/usr/local/etc/logrotate.d/rivo" ||
    fail "no logrotate snippet at /usr/local/etc/logrotate.d/rivo"
echo "PASS"
