#!/usr/bin/env bash
# A manual page that man formats without a single warning (an unknown macro, a font left
# open, a line that cannot be broken): what groff warns of is what a reader sees garbled.
# Usage: man_warnings_test.sh PAGE
set -euo pipefail
page=$1
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
    echo "FAIL: man --warnings on $page:"
    echo "$warnings"
    exit 1
fi
echo "PASS: $page formats without warnings"
