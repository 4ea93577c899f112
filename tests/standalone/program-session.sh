# Sourced by the checks that drive the standalone program's window: a throw-away home, a
# virtual display of the script's own and the tools to drive it; everything is stopped and
# removed when the script exits.
#   program_session_begin PATH/Brackwater [WIDTHxHEIGHTxDEPTH]
#   start_program   starts the program afresh (ending one still running) and waits for its window:
#                   sets window (its id) and X, Y, WIDTH, HEIGHT; fails the script if none shows
#   program_log     the end of what the program wrote

session_repo_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$session_repo_dir/scripts/lib/require-tools.sh"
require_tools "xvfb and xdotool" Xvfb xdotool

source "$session_repo_dir/scripts/lib/throwaway-home.sh"
source "$session_repo_dir/scripts/lib/virtual-display.sh"
source "$session_repo_dir/scripts/lib/processes.sh"

session_window_timeout=30
program_pid=
program_path=

stop_program_session() {
    stop_process "$program_pid"
    stop_virtual_display
    rm -rf "$THROWAWAY_HOME"
}

program_session_begin() {
    program_path=$1
    shift
    trap stop_program_session EXIT
    trap 'exit 130' INT TERM
    start_virtual_display "$@"
}

program_log() {
    tail -n 20 "$THROWAWAY_HOME/program.log" 2> /dev/null || true
}

start_program() {
    stop_process "$program_pid"
    "$program_path" > "$THROWAWAY_HOME/program.log" 2>&1 &
    program_pid=$!
    if ! window=$(timeout "$session_window_timeout" xdotool search --sync --onlyvisible --name '^Brackwater$' | head -n 1) \
        || [ -z "$window" ]; then
        echo "FAIL: no Brackwater window within ${session_window_timeout}s"
        program_log
        exit 1
    fi
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$window")"
}
