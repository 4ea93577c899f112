# Sourced by scripts that need an X display: start_virtual_display [WIDTHxHEIGHTxDEPTH] starts
# an Xvfb of its own on a free display number (1600x900x24 unless told), exports DISPLAY and sets
# VIRTUAL_DISPLAY_PID; stop_virtual_display ends it. Two such scripts at once get two displays.

start_virtual_display() {
    local screen=${1:-1600x900x24} number_file
    number_file=$(mktemp /tmp/brackwater-display-XXXXXX)
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3> "$number_file" > /dev/null 2>&1 &
    VIRTUAL_DISPLAY_PID=$!
    for _ in $(seq 1 100); do
        [ -s "$number_file" ] && break
        sleep 0.1
    done
    if [ ! -s "$number_file" ]; then
        rm -f "$number_file"
        echo "Xvfb did not start" >&2
        return 1
    fi
    export DISPLAY=":$(cat "$number_file")"
    rm -f "$number_file"
}

stop_virtual_display() {
    if [ -n "${VIRTUAL_DISPLAY_PID:-}" ]; then
        kill "$VIRTUAL_DISPLAY_PID" 2> /dev/null || true
        wait "$VIRTUAL_DISPLAY_PID" 2> /dev/null || true
        VIRTUAL_DISPLAY_PID=
    fi
}
