#!/usr/bin/env bash
# Options > Reset to Defaults in the standalone program gives the plug-in the state a new
# instance starts with: the state kept at exit after a knob was turned and the reset chosen is
# the one kept by a program that was started and closed untouched, and the one kept after the
# knob alone differs from it.
#   check-reset-to-defaults.sh PATH/Brackwater
set -euo pipefail

source "$(dirname "$0")/program-session.sh"
program_session_begin "$1"

program_settings="$XDG_CONFIG_HOME/Brackwater.settings"

kept_state() {
    sed -n 's/.*name="filterState" val="\([^"]*\)".*/\1/p' "$program_settings"
}

quit_program() {
    kill -TERM "$program_pid"
    wait_for_exit "$program_pid" 20 || { echo "FAIL: still running 20s after SIGTERM"; exit 1; }
    program_pid=
}

# The Feedback knob, at the bottom of the first column of the editor at 100 %, turned upwards.
turn_feedback_knob() {
    local knob_x=$((X + 89)) knob_y=$((Y + 300)) step
    xdotool mousemove "$knob_x" "$knob_y" mousedown 1
    for step in 1 2 3 4 5 6; do
        xdotool mousemove "$knob_x" $((knob_y - 15 * step))
        sleep 0.05
    done
    xdotool mouseup 1
    sleep 0.5
}

# The Options menu opens at the mouse; Reset to Defaults is its last item, below two separators.
choose_reset() {
    xdotool mousemove $((X + 30)) $((Y + 14)) click 1
    sleep 0.6
    xdotool mousemove_relative 20 98 click 1
    sleep 0.8
}

start_program
quit_program
untouched=$(kept_state)

start_program
turn_feedback_knob
quit_program
turned=$(kept_state)

start_program
turn_feedback_knob
choose_reset
quit_program
reset=$(kept_state)

if [ -z "$untouched" ]; then
    echo "FAIL: no state kept in $program_settings"
    exit 1
elif [ "$turned" = "$untouched" ]; then
    echo "FAIL: turning the Feedback knob changed nothing in the state kept; the check itself is off"
    exit 1
elif [ "$reset" != "$untouched" ]; then
    echo "FAIL: after Reset to Defaults the state kept is not a new instance's"
    exit 1
fi
echo "standalone: Options > Reset to Defaults restores a new instance's state"
