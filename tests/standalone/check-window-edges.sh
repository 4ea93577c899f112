#!/usr/bin/env bash
# The standalone program's window on a 1366 x 768 screen, its outer edge and corner dragged with
# the mouse as a user drags them: the window must stay on the screen, and the zoom kept in the
# plug-in's settings must be the size the window was dragged to (the window is the editor plus
# its 4-pixel border and 26-pixel title bar). Dragging the right edge past the screen made the
# window 1833 x 578, with the editor at 75 % in a grey area, and kept 75 %.
#   check-window-edges.sh PATH/Brackwater
set -euo pipefail

screen_width=1366
screen_height=768
frame_width=8
design_width=1080

source "$(dirname "$0")/program-session.sh"
program_session_begin "$1" "${screen_width}x${screen_height}x24"

plugin_settings="$XDG_CONFIG_HOME/Fernhollow/Brackwater.settings"
problems=0
fail() {
    echo "FAIL ($1): $2"
    problems=$((problems + 1))
}

start_program

# Presses at a point, moves there and beyond in steps, as a hand does, and lets go.
drag() {
    local from_x=$1 from_y=$2 to_x=$3 to_y=$4 step
    xdotool mousemove "$from_x" "$from_y" mousedown 1
    for step in 1 2 3 4 5 6 7 8; do
        xdotool mousemove $((from_x + (to_x - from_x) * step / 8)) $((from_y + (to_y - from_y) * step / 8))
        sleep 0.05
    done
    xdotool mouseup 1
    sleep 0.5
}

stored_zoom() {
    sed -n 's/.*name="editorZoom" val="\([0-9.]*\)".*/\1/p' "$plugin_settings" 2> /dev/null
}

# description, the grip as a point of the window's edge (left|middle|right, top|middle|bottom),
# and how far the mouse pulls; each growing drag starts from a window that has room to grow
shrink="right edge inwards past the smallest size|right|middle|-900|0"
cases=(
    "right edge past the screen|right|middle|900|0"
    "$shrink"
    "bottom-right corner past the screen|right|bottom|900|600"
    "$shrink"
    "left edge past the screen|left|middle|-900|0"
    "$shrink"
    "bottom edge past the screen|middle|bottom|0|600"
    "$shrink"
    "top edge past the screen|middle|top|0|-600"
)

for entry in "${cases[@]}"; do
    IFS='|' read -r description grip_x grip_y pull_x pull_y <<< "$entry"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    case $grip_x in left) from_x=$((X + 1)) ;; middle) from_x=$((X + WIDTH / 2)) ;; right) from_x=$((X + WIDTH - 2)) ;; esac
    case $grip_y in top) from_y=$((Y + 1)) ;; middle) from_y=$((Y + HEIGHT / 2)) ;; bottom) from_y=$((Y + HEIGHT - 2)) ;; esac
    before_width=$WIDTH

    # The pointer itself stops at the screen's edges.
    to_x=$((from_x + pull_x < 0 ? 0 : from_x + pull_x))
    to_y=$((from_y + pull_y < 0 ? 0 : from_y + pull_y))
    drag "$from_x" "$from_y" "$to_x" "$to_y"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    zoom=$(stored_zoom)

    if [ "$X" -lt 0 ] || [ "$Y" -lt 0 ] || [ $((X + WIDTH)) -gt "$screen_width" ] || [ $((Y + HEIGHT)) -gt "$screen_height" ]; then
        fail "$description" "the window is ${WIDTH}x${HEIGHT} at $X,$Y, off the ${screen_width}x${screen_height} screen"
    elif [ "$WIDTH" -eq "$before_width" ]; then
        fail "$description" "the window kept its width of $WIDTH"
    elif [ -z "$zoom" ]; then
        fail "$description" "no zoom was kept in $plugin_settings"
    elif ! awk -v zoom="$zoom" -v width="$((WIDTH - frame_width))" -v design="$design_width" \
        'BEGIN { d = zoom * design - width; exit !(d < 1.5 && d > -1.5) }'; then
        fail "$description" "the window's editor is $((WIDTH - frame_width)) wide, but the zoom kept is $zoom"
    else
        echo "window edges: $description: ${WIDTH}x${HEIGHT} at $X,$Y, zoom $zoom kept"
    fi
done

[ "$problems" -eq 0 ]
