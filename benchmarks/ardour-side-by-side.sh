#!/usr/bin/env bash
# Brackwater beside Ardour's own "ACE Delay", as a user's DSP meter sees them: one headless
# Ardour 7 session per group of settings holds Brackwater's VST3, Brackwater's LV2 and ACE Delay
# on one stereo track; each in turn runs alone over the same SECONDS of white noise (stereo,
# 48 kHz, 512-frame blocks), in an order that rotates from round to round. Prints each one's
# mean DSP time per block as Ardour measures it, per round and as the median of the rounds,
# and Brackwater's ratio to ACE Delay, at Brackwater's defaults and with everything on.
#   benchmarks/ardour-side-by-side.sh [--rounds N] [--seconds S] [PATH/Brackwater.vst3 PATH/Brackwater.lv2]
# The bundles default to those of the build folder. A benchmark, not a test: it prints and
# always exits 0; a step Ardour dies in is tried again, and then reported as missing.
set -uo pipefail

bench_dir=$(cd "$(dirname "$0")" && pwd)
repo_dir=$(cd "$bench_dir/.." && pwd)
rounds=5
seconds=60
bundles=()
while [ $# -gt 0 ]; do
    case "$1" in
        --rounds) rounds=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        *) bundles+=("$1"); shift ;;
    esac
done
artefacts="$repo_dir/build/Brackwater_artefacts/RelWithDebInfo"
vst3_bundle=${bundles[0]:-$artefacts/VST3/Brackwater.vst3}
lv2_bundle=${bundles[1]:-$artefacts/LV2/Brackwater.lv2}
plugins=(vst3 lv2 ace)
attempts_per_step=3

source "$repo_dir/scripts/lib/packages.sh"
install_missing_packages ardour > /dev/null || { echo "side by side: Ardour could not be installed"; exit 0; }
for bundle in "$vst3_bundle" "$lv2_bundle"; do
    [ -e "$bundle" ] || { echo "side by side: $bundle not found (build Brackwater_VST3 and Brackwater_LV2 first)"; exit 0; }
done

source "$repo_dir/scripts/lib/ardour-home.sh"
prepare_ardour_home "$vst3_bundle" "$lv2_bundle" "$repo_dir/tests/daw/float-wav.preset"
work="$THROWAWAY_HOME/work"
mkdir -p "$work"
cp "$bench_dir/ardour-benchmark-noise.lua" "$ARDOUR_SCRIPTS_DIR/"

# Runs one step; prints its RESULT line, if it got one. Ardour 7.3 sometimes dies in its own
# export teardown, so a step it is killed in runs again.
run_step() {
    local attempt log="$work/step.log"
    for attempt in $(seq 1 "$attempts_per_step"); do
        # In a subshell of its own, so that the shell's note of a crash stays out of the table.
        (timeout 600 ardour7-lua "$bench_dir/ardour-side-by-side.lua" "$@" "$work" "$seconds" "${step_plugin:-}" > "$log" 2>&1) 2> /dev/null
        if grep -q '^RESULT\|^DONE' "$log"; then
            grep '^RESULT' "$log"
            return 0
        fi
        if [ "$1" = create ]; then rm -rf "${work:?}/$2/session"; fi
    done
    echo "side by side: $* failed $attempts_per_step times; last lines:" >&2
    tail -n 5 "$log" >&2
    return 1
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "Ardour side by side: $seconds s of stereo noise at -18 dBFS, 48 kHz, 512-frame blocks, $rounds rounds; load $(cut -d ' ' -f 1-3 /proc/loadavg)"
for settings in defaults everything-on; do
    results="$work/$settings.results"
    : > "$results"
    step_plugin="" run_step create "$settings" > /dev/null || continue
    for round in $(seq 1 "$rounds"); do
        line="round $round:"
        for offset in 0 1 2; do
            plugin=${plugins[$(((round + offset) % 3))]}
            value=$(step_plugin=$plugin run_step measure "$settings" | awk '{ print $3 }')
            [ -n "$value" ] && echo "$plugin $value" >> "$results"
            line+=" $plugin ${value:-missing} µs"
            rm -rf "${work:?}/$settings/export-$plugin"
        done
        echo "  $settings $line"
    done
    ace=$(awk '$1 == "ace" { print $2 }' "$results" | median)
    printf '%-14s %-18s %12s %14s\n' "$settings" "plug-in" "median µs" "x ACE Delay"
    for plugin in "${plugins[@]}"; do
        value=$(awk -v p="$plugin" '$1 == p { print $2 }' "$results" | median)
        printf '%-14s %-18s %12s %14s\n' "" "$plugin" "$value" "$(awk -v a="$value" -v b="$ace" 'BEGIN { printf (b > 0 ? "%.2f" : "nan"), a / b }')"
    done
done
echo "load after: $(cut -d ' ' -f 1-3 /proc/loadavg)"
exit 0
