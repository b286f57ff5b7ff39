#!/usr/bin/env bash
# Options only add: the plain monitor (a window, no options) and a headless one without --http
# hold no network socket; with --http the monitor holds its one listening socket.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/web_lib.sh"

start_sim --scenario steady
write_settings 12

network_sockets() { socket_kinds "$1" | grep -c -v '^other$' || true; }

start_monitor
wait_commands 2 30
kinds=$(socket_kinds "$monitor_pid" | sort | uniq -c | tr '\n' ' ')
say "plain monitor, sockets: ${kinds:-none}"
[ "$(network_sockets "$monitor_pid")" -eq 0 ] || fail "the plain monitor holds a network socket: $kinds"
keys Escape
wait_monitor_exit 10

start_headless --snapshot "$work/screen.png"
sleep 4
kinds=$(socket_kinds "$monitor_pid" | sort | uniq -c | tr '\n' ' ')
say "headless monitor without --http, sockets: ${kinds:-none}"
[ -z "$kinds" ] || fail "a headless monitor without --http holds sockets: $kinds"
stop_monitor TERM

start_headless --http 127.0.0.1:0
wait_view
kinds=$(socket_kinds "$monitor_pid" | sort | uniq -c | tr '\n' ' ')
say "headless monitor with --http, sockets: $kinds"
[ "$(network_sockets "$monitor_pid")" -eq 1 ] || fail "with --http the monitor holds not one listening socket: $kinds"
stop_monitor TERM
say "PASS"
