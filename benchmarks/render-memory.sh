#!/usr/bin/env bash
# What a render holds in memory as the input grows: brackwater-render over 1, 10 and 60
# minutes of 96 kHz stereo 16-bit pink noise (made with sox in a throw-away folder; the hour
# is 1.4 GB, and its output as much again), each written as 16-bit WAV with no tail. The
# lengths take turns, in an order that rotates from round to round; prints each render's peak
# resident size as getrusage counts it, per round and as the median of the rounds.
#   benchmarks/render-memory.sh [--rounds N] [BUILD_DIR]
# A benchmark, not a test: it prints and exits 0 unless a render fails.
set -euo pipefail

bench_dir=$(cd "$(dirname "$0")" && pwd)
repo_dir=$(cd "$bench_dir/.." && pwd)
rounds=3
build_dir=$repo_dir/build
while [ $# -gt 0 ]; do
    case "$1" in
        --rounds) rounds=$2; shift 2 ;;
        *) build_dir=$1; shift ;;
    esac
done

source "$repo_dir/scripts/lib/throwaway-home.sh"
work=$THROWAWAY_HOME/render-memory
mkdir -p "$work"
minutes=(1 10 60)
for length in "${minutes[@]}"; do
    sox -n -r 96000 -c 2 -b 16 "$work/in-$length.wav" synth "$((length * 60))" pinknoise vol 0.3
done

python3 - "$build_dir" "$work" "$rounds" "${minutes[@]}" << 'PYTHON'
import os, resource, statistics, subprocess, sys

build_dir, work, rounds, minutes = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
tool = os.path.join(build_dir, "tools", "brackwater-render")
plugin = os.path.join(build_dir, "Brackwater_artefacts", "RelWithDebInfo", "VST3", "Brackwater.vst3")
peaks = {length: [] for length in minutes}

def peak_resident_kilobytes(length):
    output = os.path.join(work, "out.wav")
    child = subprocess.Popen([tool, "--plugin", plugin, "--tail", "0", "--bits", "16",
                              os.path.join(work, f"in-{length}.wav"), output], stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    os.remove(output)
    if status != 0:
        sys.exit(f"the render of {length} minutes failed (status {status})")
    return usage.ru_maxrss

for round_number in range(rounds):
    order = minutes[round_number % len(minutes):] + minutes[:round_number % len(minutes)]
    for length in order:
        peaks[length].append(peak_resident_kilobytes(length))
    print(f"round {round_number + 1}: " + ", ".join(f"{length} min {peaks[length][-1] / 1024:.1f} MB" for length in minutes))

print("median peak resident size: " + ", ".join(f"{length} min {statistics.median(peaks[length]) / 1024:.1f} MB" for length in minutes))
PYTHON
