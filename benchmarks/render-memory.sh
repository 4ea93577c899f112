#!/usr/bin/env bash
# What a render costs as the input grows: brackwater-render over 1, 10 and 20 minutes of 96 kHz
# stereo 16-bit pink noise (made with sox in a throw-away folder; 20 minutes is 460 MB, and its
# output as much again), each written as 16-bit WAV with no tail. The lengths take turns, in an
# order that rotates from round to round; prints each render's wall-clock time and peak resident
# size as getrusage counts it, per round and as the median of the rounds. Given a second
# renderer (--compare TOOL, for example an older build kept aside), each render of this one is
# followed by the same render of that one, so that both see the same machine load.
#   benchmarks/render-memory.sh [--rounds N] [--compare TOOL [ARGUMENTS...] --] [BUILD_DIR]
# A benchmark, not a test: it prints and exits 0 unless a render fails.
set -euo pipefail

bench_dir=$(cd "$(dirname "$0")" && pwd)
repo_dir=$(cd "$bench_dir/.." && pwd)
rounds=3
build_dir=$repo_dir/build
compare=()
while [ $# -gt 0 ]; do
    case "$1" in
        --rounds) rounds=$2; shift 2 ;;
        --compare)
            shift
            while [ $# -gt 0 ] && [ "$1" != -- ]; do compare+=("$1"); shift; done
            shift ;;
        *) build_dir=$1; shift ;;
    esac
done

source "$repo_dir/scripts/lib/throwaway-home.sh"
work=$THROWAWAY_HOME/render-memory
mkdir -p "$work"
minutes=(1 10 20)
for length in "${minutes[@]}"; do
    sox -n -r 96000 -c 2 -b 16 "$work/in-$length.wav" synth "$((length * 60))" pinknoise vol 0.3
done

echo "load: $(uptime)"
python3 - "$build_dir" "$work" "$rounds" "${#compare[@]}" ${compare[@]+"${compare[@]}"} "${minutes[@]}" << 'PYTHON'
import os, statistics, subprocess, sys, time

build_dir, work, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
compare_count = int(sys.argv[4])
compare, minutes = sys.argv[5:5 + compare_count], sys.argv[5 + compare_count:]
tools = {"this build": [os.path.join(build_dir, "tools", "brackwater-render")]}
if compare:
    tools["compared"] = compare
figures = {(name, length): [] for name in tools for length in minutes}

def measure(command, length):
    output = os.path.join(work, "out.wav")
    started = time.monotonic()
    child = subprocess.Popen(command + ["--tail", "0", "--bits", "16", os.path.join(work, f"in-{length}.wav"), output],
                             stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.monotonic() - started
    os.remove(output)
    if status != 0:
        sys.exit(f"the render of {length} minutes by {command[0]} failed (status {status})")
    return seconds, usage.ru_maxrss / 1024

def line(values):
    return ", ".join(f"{name} {length} min {seconds:.2f} s {megabytes:.1f} MB" for (name, length), (seconds, megabytes) in values)

for round_number in range(rounds):
    order = minutes[round_number % len(minutes):] + minutes[:round_number % len(minutes)]
    done = []
    for length in order:
        for name, command in tools.items():
            figures[(name, length)].append(measure(command, length))
            done.append(((name, length), figures[(name, length)][-1]))
    print(f"round {round_number + 1}: " + line(done))

medians = [((name, length), (statistics.median(s for s, _ in figures[(name, length)]),
                             statistics.median(m for _, m in figures[(name, length)])))
           for name in tools for length in minutes]
print("median time and peak resident size: " + line(medians))
PYTHON
