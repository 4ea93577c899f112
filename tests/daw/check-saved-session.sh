#!/usr/bin/env bash
# Sessions saved with an earlier LV2 build open unchanged: Ardour 7, headless, opens the session
# in saved-session/ (made with the 0.0.1 build) with the LV2 bundle under test installed, and
# load-fixture.lua checks the controls and the plug-in's own state.
#   check-saved-session.sh PATH/Brackwater.vst3 PATH/Brackwater.lv2
# Exits 77 (skipped) when Ardour is not installed, except on CI, where that is a failure.
set -euo pipefail

vst3_bundle=$1
lv2_bundle=$2
test_dir=$(cd "$(dirname "$0")" && pwd)
repo_dir=$(cd "$test_dir/../.." && pwd)

source "$repo_dir/scripts/lib/require-tools.sh"
require_tools ardour ardour7-lua
source "$repo_dir/scripts/lib/ardour-home.sh"
prepare_ardour_home "$vst3_bundle" "$lv2_bundle" "$test_dir/float-wav.preset"
session="$THROWAWAY_HOME/saved-session"
mkdir -p "$session"
cp -r "$test_dir/saved-session/bw-saved-lv2.ardour" "$test_dir/saved-session/plugins" "$session/"

log="$THROWAWAY_HOME/load-fixture.log"
status=0
timeout 180 ardour7-lua "$test_dir/saved-session/load-fixture.lua" "$test_dir" "$session" > "$log" 2>&1 || status=$?
if grep -q '^FAIL' "$log" || ! grep -q '^DONE' "$log"; then
    grep '^FAIL' "$log" || tail -n 20 "$log"
    echo "the session saved with the 0.0.1 LV2 build did not open unchanged (ardour7-lua status $status)"
    exit 1
fi
echo "the session saved with the 0.0.1 LV2 build opens with its values and its preset's name"
