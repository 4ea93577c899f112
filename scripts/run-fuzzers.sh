#!/usr/bin/env bash
# The fuzzing stage of the test command: the host state restore and the preset loader, under
# AddressSanitizer and UndefinedBehaviorSanitizer. Each target first replays the committed
# seeds, seeds made afresh by the current processor and every kept regression, then fuzzes
# for a fixed number of executions from a fixed seed, so that one commit gives one result on
# every run; a fixed time would stop at another input on a faster or busier machine.
# Exploration with random seeds is scripts/fuzz-long.sh.
#   scripts/run-fuzzers.sh [executions per target]      (default 40000, about a minute each)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
source scripts/lib/timing.sh
source scripts/lib/fuzzing.sh

executions_per_target=${1:-40000}
fixed_seed=1
work_dir=$asan_tree/fuzz-run

install_missing_packages "${build_packages[@]}" "${fuzz_packages[@]}"
timed "fuzz targets build" build_fuzz_targets

# Every run starts from the same inputs: nothing an earlier run found is read again.
rm -rf "$work_dir"
make_fresh_seeds "$work_dir"

failed=0
for target in "${fuzz_targets[@]}"; do
    fuzz_target "$target" "$work_dir" -seed="$fixed_seed" -runs="$executions_per_target" || failed=1
done
exit $failed
