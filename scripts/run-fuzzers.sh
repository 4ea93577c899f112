#!/usr/bin/env bash
# Fuzzes the host state restore and the preset loader for a bounded time each, under
# AddressSanitizer and UndefinedBehaviorSanitizer, starting from the committed seeds,
# every input kept from an earlier crash, and seeds made afresh by the current processor.
# A crash, a hang or a failed check fails the run, and its input is copied into
# tests/fuzz/regressions/<target>/ so that it is kept as a regression test.
#   scripts/run-fuzzers.sh [seconds per target]      (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh

seconds_per_target=${1:-60}
fuzz_targets=(state_blob preset_file)
build_dir=build-fuzz
work_dir=$build_dir/fuzz-run

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

build_fuzz_targets()
{
    local targets=(brackwater_fuzz_seeds)
    for target in "${fuzz_targets[@]}"; do targets+=("brackwater_fuzz_$target"); done

    scripts/build.sh "$build_dir" \
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DBRACKWATER_BUILD_TESTS=ON -DBRACKWATER_SANITIZE=address,undefined -DBRACKWATER_FUZZ=ON \
        -- "${targets[@]}"
}

# Seeds made by the current processor, so the valid ones always carry its parameter set.
make_fresh_seeds()
{
    rm -rf "$work_dir"
    mkdir -p "$work_dir"
    "$build_dir/tests/fuzz/brackwater_fuzz_seeds" "$work_dir/fresh/state_blob" "$work_dir/fresh/preset_file"
}

fuzz_target()
{
    local target=$1
    local corpus=$work_dir/corpus/$target
    local artifacts=$work_dir/artifacts/$target
    local log=$work_dir/$target.log
    local regressions=tests/fuzz/regressions/$target
    mkdir -p "$corpus" "$artifacts"

    # New inputs go to the first folder; the others are read as seeds.
    local seed_folders=(tests/fuzz/corpus/$target "$work_dir/fresh/$target")
    if [ -d "$regressions" ]; then seed_folders+=("$regressions"); fi

    local start=$SECONDS status=0
    "$build_dir/tests/fuzz/brackwater_fuzz_$target" "$corpus" "${seed_folders[@]}" \
        -max_total_time="$seconds_per_target" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
        -dict=tests/fuzz/xml.dict -print_final_stats=1 -artifact_prefix="$artifacts/" \
        > "$log" 2>&1 || status=$?
    local elapsed=$((SECONDS - start))
    local executions
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    local crashes
    crashes=$(find "$artifacts" -type f | wc -l)

    echo "fuzz $target: ${executions:-?} executions in $elapsed s, $crashes crashes"

    if [ "$status" -ne 0 ] || [ "$crashes" -ne 0 ]; then
        grep -E -A3 'fuzz check failed|ERROR: |runtime error' "$log" | head -n 40
        if [ "$crashes" -ne 0 ]; then mkdir -p "$regressions" && cp "$artifacts"/* "$regressions/"; fi
        echo "fuzz $target: failed; its input is now in $regressions (commit it with the fix)"
        return 1
    fi
}

install_missing_packages "${build_packages[@]}" "${fuzz_packages[@]}"
build_fuzz_targets
make_fresh_seeds

failed=0
for target in "${fuzz_targets[@]}"; do
    fuzz_target "$target" || failed=1
done
exit $failed
