#!/usr/bin/env bash
# A real browser (headless chromium) opens the page of a headless monitor against rivo-sim:
# the picture it shows at the page's scale is pixel for pixel /screen.png, and after the next
# report the same page, not reloaded, shows the new picture.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/web_lib.sh"

serve_scenario satellites
web_check browser "$url" "$out" || fail "the browser did not show the picture exactly"
stop_monitor TERM
say "PASS"
