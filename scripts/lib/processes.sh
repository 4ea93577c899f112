# Sourced by test scripts that start programs in the background.
#   wait_for_exit PID SECONDS   succeeds once the process has ended, fails if it runs on that long
#   stop_process PID            asks it to end (SIGTERM), and kills it if it has not within 5 s

wait_for_exit() {
    local pid=$1 seconds=$2
    for _ in $(seq 1 $((seconds * 10))); do
        kill -0 "$pid" 2> /dev/null || return 0
        sleep 0.1
    done
    return 1
}

stop_process() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill -TERM "$pid" 2> /dev/null || true
    wait_for_exit "$pid" 5 || kill -KILL "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
}
