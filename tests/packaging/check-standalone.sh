#!/usr/bin/env bash
# The standalone program on a virtual display of its own: it must start, show its window, and
# end with status 0 when asked to, in every way a user or a desktop asks: the close button in its
# title bar, Ctrl+C (SIGINT) in the terminal it was started from, SIGHUP when that terminal
# closes, and SIGTERM from a session manager or a logout. Started under nohup, it must outlive
# SIGHUP. A clean end saves the plug-in's state and the window position into the
# program's settings file, which a crash or a kill would not. On a machine without a sound card
# it must also say that no audio device could be opened; with no JACK server to be found it must
# not pass on libjack's complaints about that.
#   check-standalone.sh PATH/Brackwater
set -euo pipefail

program=$1
repo_dir=$(cd "$(dirname "$0")/../.." && pwd)
window_timeout=30
exit_timeout=20

source "$repo_dir/scripts/lib/require-tools.sh"
require_tools "xvfb and xdotool" Xvfb xdotool

source "$repo_dir/scripts/lib/throwaway-home.sh"
source "$repo_dir/scripts/lib/processes.sh"

source "$repo_dir/scripts/lib/virtual-display.sh"
start_virtual_display
trap 'stop_virtual_display; rm -rf "$THROWAWAY_HOME"' EXIT

settings_file="$XDG_CONFIG_HOME/Brackwater.settings"
# A JACK server name nobody uses: the program must find no JACK, and say nothing about it.
export JACK_DEFAULT_SERVER="brackwater-no-server-$$"
problems=0

click_close_button() {
    local window=$1 X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # JUCE draws this window's title bar itself, close button rightmost: aim at its middle.
    xdotool mousemove $((X + WIDTH - 14)) $((Y + 14)) click 1
}

send_ctrl_c() {
    kill -INT "$2"
}

send_sigterm() {
    kill -TERM "$2"
}

send_sighup() {
    kill -HUP "$2"
}

# As nohup starts it: SIGHUP ignored, which the program must leave so. It must still be running
# after one, and then end on SIGTERM as usual.
hang_up_then_sigterm() {
    kill -HUP "$2"
    sleep 2
    if ! kill -0 "$2" 2> /dev/null; then
        echo "FAIL (started with SIGHUP ignored): SIGHUP ended it"
        problems=$((problems + 1))
    fi
    kill -TERM "$2"
}

run_and_quit() {
    local description=$1 quit_action=$2 ignored_signal=${3:-} pid window status
    rm -f "$settings_file"

    (
        [ -z "$ignored_signal" ] || trap '' "$ignored_signal"
        exec "$program"
    ) > "$THROWAWAY_HOME/program.log" 2>&1 &
    pid=$!

    if ! window=$(timeout "$window_timeout" xdotool search --sync --onlyvisible --name '^Brackwater$' | head -n 1) \
        || [ -z "$window" ]; then
        echo "FAIL ($description): no Brackwater window within ${window_timeout}s"
        kill -KILL "$pid" 2> /dev/null || true
        problems=$((problems + 1))
        return
    fi
    sleep 1

    "$quit_action" "$window" "$pid"

    if ! wait_for_exit "$pid" "$exit_timeout"; then
        echo "FAIL ($description): still running ${exit_timeout}s after being asked to quit"
        kill -KILL "$pid" 2> /dev/null || true
        problems=$((problems + 1))
        return
    fi

    status=0
    wait "$pid" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "FAIL ($description): exit status $status"
        tail -n 20 "$THROWAWAY_HOME/program.log"
        problems=$((problems + 1))
    elif ! grep -q 'name="windowX"' "$settings_file" 2> /dev/null; then
        echo "FAIL ($description): exited without saving its settings"
        problems=$((problems + 1))
    elif ! grep -q 'name="filterState"' "$settings_file"; then
        echo "FAIL ($description): exited without saving the plug-in's state"
        problems=$((problems + 1))
    elif grep -q -i 'jack server\|server socket' "$THROWAWAY_HOME/program.log"; then
        echo "FAIL ($description): libjack's complaints about a missing JACK server reached the terminal"
        problems=$((problems + 1))
    elif [ ! -e /proc/asound/cards ] && ! grep -q 'no audio device could be opened' "$THROWAWAY_HOME/program.log"; then
        echo "FAIL ($description): no sound card here, and the program did not say so"
        problems=$((problems + 1))
    else
        echo "standalone: window shown, quit by $description, exit status 0"
    fi
}

run_and_quit "the close button" click_close_button
run_and_quit "Ctrl+C" send_ctrl_c
run_and_quit "SIGTERM" send_sigterm
run_and_quit "SIGHUP" send_sighup
run_and_quit "SIGTERM after an ignored SIGHUP" hang_up_then_sigterm HUP

[ "$problems" -eq 0 ]
