#!/usr/bin/env bash
# Draws the spectrum of a sine through grit, before and after a change of the engine: a 7 kHz
# sine at -6 dBFS, 48 kHz, grit 1, one repeat and only the wet signal, the case whose folded
# harmonics the README's "Sound" section shows. The engine needs no framework, so this compiles
# scripts/plot-grit-aliasing.cpp against the engine of the working tree and of an earlier revision
# in a few seconds each (with the tests' spectrum, tests/support/FrequencyAnalysis.h), and gnuplot draws both.
#   scripts/plot-grit-aliasing.sh [--before REVISION] [--frequency HZ] [--rate HZ] [--grit AMOUNT] OUTPUT.png
# REVISION defaults to the one before the alias-suppressed grit (1002ed4).
set -euo pipefail

repo_dir=$(cd "$(dirname "$0")/.." && pwd)
before=1002ed4
frequency=7000
rate=48000
grit=1
output=

while [ $# -gt 0 ]; do
    case "$1" in
        --before) before=$2; shift 2 ;;
        --frequency) frequency=$2; shift 2 ;;
        --rate) rate=$2; shift 2 ;;
        --grit) grit=$2; shift 2 ;;
        -*) echo "plot-grit-aliasing: unknown option $1" >&2; exit 2 ;;
        *) output=$1; shift ;;
    esac
done

if [ -z "$output" ]; then
    echo "usage: scripts/plot-grit-aliasing.sh [--before REVISION] [--frequency HZ] [--rate HZ] [--grit AMOUNT] OUTPUT.png" >&2
    exit 2
fi

source "$repo_dir/scripts/lib/packages.sh"
install_missing_packages g++ "${picture_packages[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The engine of a source tree, and the spectrum its build prints.
spectrum_of() {
    local source_dir=$1 name=$2
    g++ -std=c++17 -O2 -ffp-contract=off -fno-fast-math -I"$source_dir/Source" -I"$repo_dir/tests/support" \
        "$repo_dir/scripts/plot-grit-aliasing.cpp" "$source_dir"/Source/dsp/*.cpp -o "$work/$name"
    "$work/$name" "$frequency" "$rate" "$grit" > "$work/$name.txt"
}

mkdir -p "$work/before-tree"
if ! git -C "$repo_dir" archive "$before" Source/dsp | tar -x -C "$work/before-tree"; then
    echo "plot-grit-aliasing: cannot read the engine of revision $before" >&2
    exit 1
fi

spectrum_of "$work/before-tree" before
spectrum_of "$repo_dir" after

gnuplot <<GNUPLOT
set terminal pngcairo size 960,460 font "DejaVu Sans,11"
set output "$output"
set title "A ${frequency} Hz sine at -6 dBFS through grit ${grit}, wet signal only, ${rate} Hz"
set xlabel "frequency (Hz)"
set ylabel "level below the sine (dB)"
set xrange [20:20000]
set yrange [-120:5]
set grid
set key below
plot "$work/before.txt" with lines lw 1 lc rgb "#c0504d" title "before: grit at the sample rate", \
     "$work/after.txt" with lines lw 1 lc rgb "#2f6f9f" title "after: grit at twice the rate, averaged between samples"
GNUPLOT
echo "plot-grit-aliasing: wrote $output"
