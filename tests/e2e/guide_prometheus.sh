#!/usr/bin/env bash
# The guides' Prometheus example is two files, each in a code block of its own that starts
# with its name as a comment; promtool finds nothing wrong with either, the scrape
# configuration loading the rules file beside it. The Alertmanager route, a third such block,
# passes amtool's check. The view's web configuration (web.yml) and the scrape job over TLS
# (prometheus-https.yml) are such blocks too. Usage: guide_prometheus.sh GUIDE...
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: guide_prometheus.sh GUIDE..."; exit 2; }
guides=()
for guide in "$@"; do guides+=("$(cd "$(dirname "$guide")" && pwd)/$(basename "$guide")"); done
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
# The view over TLS behind a login: the web configuration passes promtool's own check of the
# exporters' format (with a certificate and key of the test's in place of the files it names),
# its hash is of the password the guide gives, and the https scrape job passes promtool.
for name in web.yml prometheus-https.yml; do
    [ -s "$work/$name" ] || { echo "FAIL: no code block of its own for $name in $*"; exit 1; }
done
(
    cd "$work"
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
        -subj /CN=localhost -keyout test.key -out test.crt 2>/dev/null
    sed -e "s#cert_file: .*#cert_file: $work/test.crt#" -e "s#key_file: .*#key_file: $work/test.key#" \
        web.yml >web-test.yml
    promtool check web-config web-test.yml
    password=$(grep -ho "htpasswd -nbB prometheus '[^']*'" "${guides[@]}" | head -n 1 | sed "s/.*'\(.*\)'/\1/")
    [ -n "$password" ] || { echo "FAIL: no htpasswd -nbB line in $*"; exit 1; }
    sed -n 's/^  prometheus: \(.*\)$/prometheus:\1/p' web.yml >users
    htpasswd -vb users prometheus "$password"
    promtool check config prometheus-https.yml
)
echo "PASS"
