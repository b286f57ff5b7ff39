#!/usr/bin/env bash
# The guides' Prometheus example is two files, each in a code block of its own that starts
# with its name as a comment; promtool finds nothing wrong with either, the scrape
# configuration loading the rules file beside it. The Alertmanager route, a third such block,
# passes amtool's check. Usage: guide_prometheus.sh GUIDE...
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: guide_prometheus.sh GUIDE..."; exit 2; }
work=$(mktemp -d /tmp/rivo-prometheus.XXXXXX)
trap 'rm -rf "$work"' EXIT
# Each ```yaml block whose first line is "# NAME.yml" goes to $work/NAME.yml.
awk -v dir="$work" '
    /^```yaml$/ { inside = 1; file = ""; next }
    /^```$/ { inside = 0; if (file) close(file); file = ""; next }
    inside && file == "" && /^# [a-z-]+\.yml$/ { file = dir "/" $2 }
    inside && file != "" { print > file }' "$@"
for name in prometheus.yml rivo-alerts.yml alertmanager.yml; do
    [ -s "$work/$name" ] || { echo "FAIL: no code block of its own for $name in $*"; exit 1; }
done
(cd "$work" && promtool check rules rivo-alerts.yml && promtool check config prometheus.yml &&
    amtool check-config alertmanager.yml)
echo "PASS"
