#!/usr/bin/env bash
# The standalone program's audio settings open as Brackwater's own dialog, "Audio Settings",
# which offers no MIDI devices, from both places a user opens them: Options (top left) >
# Audio Settings..., and the Settings... button of the banner that says the input is muted.
# JUCE's own dialog, "Audio/MIDI Settings", lists MIDI inputs and must never appear.
#   check-audio-settings.sh PATH/Brackwater
set -euo pipefail

program=$1
repo_dir=$(cd "$(dirname "$0")/../.." && pwd)
window_timeout=30
dialog_timeout=10

source "$repo_dir/scripts/lib/require-tools.sh"
require_tools "xvfb and xdotool" Xvfb xdotool

source "$repo_dir/scripts/lib/throwaway-home.sh"
source "$repo_dir/scripts/lib/virtual-display.sh"
source "$repo_dir/scripts/lib/processes.sh"

program_pid=
stop_everything() {
    stop_process "$program_pid"
    stop_virtual_display
    rm -rf "$THROWAWAY_HOME"
}
trap stop_everything EXIT
trap 'exit 130' INT TERM

fail() {
    echo "FAIL: $*"
    tail -n 20 "$THROWAWAY_HOME/program.log" 2> /dev/null || true
    exit 1
}

start_virtual_display

# Waits for a window of this exact title and prints its id; JUCE's dialog fails at once.
wait_for_dialog() {
    local title=$1 window
    for _ in $(seq 1 $((dialog_timeout * 10))); do
        if xdotool search --onlyvisible --name '^Audio/MIDI Settings$' > /dev/null 2>&1; then
            echo "JUCE's Audio/MIDI Settings dialog"
            return 1
        fi
        if window=$(xdotool search --onlyvisible --name "^$title\$" 2> /dev/null | head -n 1) && [ -n "$window" ]; then
            echo "$window"
            return 0
        fi
        sleep 0.1
    done
    echo "nothing"
    return 1
}

# Starts the program afresh (the dialog is modal, so each way in gets a program of its own) and
# sets the window's geometry: X, Y, WIDTH, HEIGHT.
start_program() {
    stop_process "$program_pid"
    "$program" > "$THROWAWAY_HOME/program.log" 2>&1 &
    program_pid=$!
    local window
    if ! window=$(timeout "$window_timeout" xdotool search --sync --onlyvisible --name '^Brackwater$' | head -n 1) \
        || [ -z "$window" ]; then
        fail "no Brackwater window within ${window_timeout}s"
    fi
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$window")"
}

start_program

# Options sits at the left of the title bar, which JUCE draws itself; its menu opens under the
# mouse, with Audio Settings... first.
xdotool mousemove $((X + 30)) $((Y + 14)) click 1
sleep 0.5
xdotool mousemove_relative 20 12 click 1
if ! dialog=$(wait_for_dialog "Audio Settings"); then
    fail "Options > Audio Settings... opened $dialog"
fi
echo "Options > Audio Settings... opens Audio Settings"

# The banner for the muted input spans the top of the window's content, its button at the right.
start_program
xdotool mousemove $((X + WIDTH - 40)) $((Y + 26 + 15)) click 1
if ! dialog=$(wait_for_dialog "Audio Settings"); then
    fail "the muted-input banner's Settings... opened $dialog"
fi
echo "the banner's Settings... opens Audio Settings"
