#!/usr/bin/env bash
# Brackwater in a real DAW: Ardour 7, headless through its Lua session tool, finds the freshly
# built VST3 and LV2 bundles, renders an impulse through each with a few parameters set (free
# delay time, synced to Ardour's tempo, and Feedback on an automation lane), saves the session,
# reloads it and renders again; and loads every factory preset from Ardour's own preset menu.
# After each step Ardour's controls must show the values the plug-in runs with.
# check-echoes.lua then judges the exported audio, and the automated LV2 against the VST3.
#   run-ardour-test.sh PATH/Brackwater.vst3 PATH/Brackwater.lv2
# Exits 77 (skipped) when Ardour is not installed, except on CI, where that is a failure.
set -euo pipefail

vst3_bundle=$1
lv2_bundle=$2
test_dir=$(cd "$(dirname "$0")" && pwd)
repo_dir=$(cd "$test_dir/../.." && pwd)
cases=(vst3-free lv2-free vst3-sync lv2-sync vst3-automation lv2-automation vst3-preset lv2-preset)
attempts_per_step=3

source "$repo_dir/scripts/lib/require-tools.sh"
require_tools ardour ardour7-lua
source "$repo_dir/scripts/lib/ardour-home.sh"
prepare_ardour_home "$vst3_bundle" "$lv2_bundle" "$test_dir/float-wav.preset"
work="$THROWAWAY_HOME/work"
mkdir -p "$work"
cp "$test_dir/test-impulse.lua" "$ARDOUR_SCRIPTS_DIR/brackwater_test_impulse.lua"

# Ardour 7.3 sometimes dies in its own export teardown (a heap error in PortExportChannel, seen
# with no plug-in on the track at all), so a step that Ardour kills with a signal is run again
# from scratch. A step that reports a failure, hangs, or crashes every time fails the test.
run_step() {
    local mode=$1 case_name=$2 attempt status log
    for attempt in $(seq 1 "$attempts_per_step"); do
        log="$work/$case_name-$mode.log"
        if [ "$mode" = create ]; then rm -rf "${work:?}/$case_name"; else rm -rf "${work:?}/$case_name/reloaded"; fi
        status=0
        timeout 180 ardour7-lua "$test_dir/ardour-session.lua" "$mode" "$case_name" "$test_dir" "$work" > "$log" 2>&1 || status=$?
        if grep -q '^FAIL' "$log"; then
            grep '^FAIL' "$log"
            return 1
        fi
        if [ "$status" -eq 0 ] && grep -q '^DONE' "$log"; then
            return 0
        fi
        if [ "$status" -le 128 ]; then
            echo "$case_name $mode: ardour7-lua ended with status $status before it was done:"
            tail -n 20 "$log"
            return 1
        fi
        echo "$case_name $mode: Ardour was killed by signal $((status - 128)) (attempt $attempt of $attempts_per_step)"
    done
    tail -n 20 "$log"
    return 1
}

# The echoes of a render; the automated LV2 render must also equal the automated VST3 one. A
# preset render has no echoes to count: its steps check the controls.
check_render() {
    local case_name=$1 log="$work/$1-check.log" other=()
    case "$case_name" in
        *-preset) echo "$case_name: controls follow the host's preset menu" > "$log"; return 0 ;;
        lv2-automation) other=(vst3-automation) ;;
    esac
    timeout 120 ardour7-lua "$test_dir/check-echoes.lua" "$case_name" "$test_dir" "$work" "${other[@]}" > "$log" 2>&1 \
        && ! grep -q '^FAIL' "$log"
}

passed=0
failed=0
for case_name in "${cases[@]}"; do
    if run_step create "$case_name" && run_step reload "$case_name" && check_render "$case_name"; then
        grep -v '^FAIL' "$work/$case_name-check.log" | grep "^$case_name" || true
        passed=$((passed + 1))
    else
        [ -f "$work/$case_name-check.log" ] && grep '^FAIL' "$work/$case_name-check.log" || true
        echo "$case_name: FAILED"
        failed=$((failed + 1))
    fi
done

echo "Ardour: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
