#!/usr/bin/env bash
# The shipped alert rules: promtool finds nothing wrong with them, they fire (and only then)
# over the series of tests/e2e/rivo-alerts-test.yml, and the web view guide's rivo-alerts.yml
# example is the same rules. Usage: alert_rules.sh SOURCE_DIR
set -euo pipefail
src=$1
promtool check rules "$src/doc/rivo-alerts.yml"
promtool test rules "$src/tests/e2e/rivo-alerts-test.yml"
shown=$(awk '/^```yaml$/ { inside = 1; first = 1; next }
             /^```$/ { inside = 0; keep = 0; next }
             inside && first { first = 0; keep = ($0 == "# rivo-alerts.yml"); next }
             inside && keep' "$src/doc/web-view.md")
shipped=$(sed -n '/^groups:/,$p' "$src/doc/rivo-alerts.yml")
if [ "$shown" != "$shipped" ]; then
    echo "FAIL: doc/web-view.md's rivo-alerts.yml is not doc/rivo-alerts.yml's rules"
    diff <(echo "$shown") <(echo "$shipped") || true
    exit 1
fi
echo "PASS"
