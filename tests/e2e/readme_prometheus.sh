#!/usr/bin/env bash
# The README's Prometheus example is two files, each in a code block of its own that starts
# with its name as a comment; promtool finds nothing wrong with either, the scrape
# configuration loading the rules file beside it. Its Alertmanager route, a third such block,
# passes amtool's check. Usage: readme_prometheus.sh README
set -euo pipefail
readme=$1
work=$(mktemp -d /tmp/rivo-prometheus.XXXXXX)
trap 'rm -rf "$work"' EXIT
# Each ```yaml block whose first line is "# NAME.yml" goes to $work/NAME.yml.
awk -v dir="$work" '
    /^```yaml$/ { inside = 1; file = ""; next }
    /^```$/ { inside = 0; if (file) close(file); file = ""; next }
    inside && file == "" && /^# [a-z-]+\.yml$/ { file = dir "/" $2 }
    inside && file != "" { print > file }' "$readme"
for name in prometheus.yml rivo-alerts.yml alertmanager.yml; do
    [ -s "$work/$name" ] || { echo "FAIL: no code block of its own for $name in $readme"; exit 1; }
done
(cd "$work" && promtool check rules rivo-alerts.yml && promtool check config prometheus.yml &&
    amtool check-config alertmanager.yml)
echo "PASS"
