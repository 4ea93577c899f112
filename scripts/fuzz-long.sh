#!/usr/bin/env bash
# Explores with both fuzzers at once, one per core, for the given number of minutes each, from
# random seeds (each run prints its own, to replay it with -seed=N). What they find is kept in
# build-asan/fuzz-long/corpus/ and read again by the next run, so exploration accumulates. A
# crash, a hang or a failed check fails the run and its input is copied into
# tests/fuzz/regressions/<target>/, as in the test command's fuzzing stage.
#   scripts/fuzz-long.sh MINUTES
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
source scripts/lib/fuzzing.sh

if [ $# -ne 1 ] || ! [[ $1 =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: scripts/fuzz-long.sh MINUTES (a whole number of minutes per fuzzer)" >&2
    exit 2
fi
seconds_per_target=$(($1 * 60))
work_dir=$asan_tree/fuzz-long

install_missing_packages "${build_packages[@]}" "${fuzz_packages[@]}"
build_fuzz_targets
make_fresh_seeds "$work_dir"

pids=()
for target in "${fuzz_targets[@]}"; do
    fuzz_target "$target" "$work_dir" -max_total_time="$seconds_per_target" &
    pids+=($!)
done

failed=0
for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
done
exit $failed
