# Shared by the fleet's cases (sourced after lib.sh, web_lib.sh and mqtt_lib.sh): rivo-fleet
# started beside the case, and the address its view says it serves.
: "${RIVO_FLEET:?path of rivo-fleet}"

# start_fleet ERR_FILE ARGS...: rivo-fleet --http 127.0.0.1:0 ARGS in $work, its standard error
# in ERR_FILE, stopped when the case ends; sets fleet_pid and fleet_url once it has said where
# its view is (http or https).
start_fleet() {
    local err=$1
    shift
    : >"$err"
    start_helper bash -c 'cd "$1" && shift && exec "$@"' _ "$work" "$RIVO_FLEET" --http 127.0.0.1:0 "$@" 2>>"$err"
    fleet_pid=$helper_pid
    fleet_url=""
    local deadline=$((SECONDS + 20))
    until [ -n "$fleet_url" ]; do
        fleet_url=$(sed -n 's|^rivo-fleet: HTTP view at \(https\{0,1\}://.*\)/$|\1|p' "$err")
        [ $SECONDS -lt $deadline ] || fail "rivo-fleet did not say where its view is: $(cat "$err")"
        kill -0 "$fleet_pid" 2>/dev/null || fail "rivo-fleet ended: $(cat "$err")"
        sleep 0.05
    done
}
