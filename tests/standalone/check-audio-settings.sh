#!/usr/bin/env bash
# The standalone program's audio settings open as Brackwater's own dialog, "Audio Settings",
# which offers no MIDI devices, from both places a user opens them: Options (top left) >
# Audio Settings..., and the Settings... button of the banner that says the input is muted.
# JUCE's own dialog, "Audio/MIDI Settings", lists MIDI inputs and must never appear.
#   check-audio-settings.sh PATH/Brackwater
set -euo pipefail

dialog_timeout=10

source "$(dirname "$0")/program-session.sh"
program_session_begin "$1"

fail() {
    echo "FAIL: $*"
    program_log
    exit 1
}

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

# The dialog is modal, so each way in gets a program of its own.
start_program

# Options sits at the left of the title bar, which the window draws itself; its menu opens at the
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
