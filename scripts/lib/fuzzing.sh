# Sourced by run-fuzzers.sh and fuzz-long.sh: the fuzz targets, built in the AddressSanitizer
# tree, and one fuzzing run of a target.

source scripts/lib/sanitizer-trees.sh

fuzz_targets=(state_blob preset_file)

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

build_fuzz_targets()
{
    local targets=(brackwater_fuzz_seeds) target
    for target in "${fuzz_targets[@]}"; do targets+=("brackwater_fuzz_$target"); done
    build_asan_tree "${targets[@]}"
}

# make_fresh_seeds WORK_DIR: seeds made by the current processor in WORK_DIR/fresh, so the valid
# ones always carry its parameter set.
make_fresh_seeds()
{
    local work_dir=$1
    rm -rf "$work_dir/fresh"
    mkdir -p "$work_dir/fresh"
    "$asan_tree/tests/fuzz/brackwater_fuzz_seeds" "$work_dir/fresh/state_blob" "$work_dir/fresh/preset_file"
}

# fuzz_target TARGET WORK_DIR [libFuzzer option...]
# Runs every committed seed, fresh seed and kept regression first, then fuzzes as the options
# say; new inputs go to WORK_DIR/corpus/TARGET. A crash, a hang or a failed check fails it, and
# its input is copied into tests/fuzz/regressions/TARGET/ to be committed with the fix.
fuzz_target()
{
    local target=$1 work_dir=$2
    shift 2
    local corpus=$work_dir/corpus/$target
    local artifacts=$work_dir/artifacts/$target
    local log=$work_dir/$target.log
    local regressions=tests/fuzz/regressions/$target
    rm -rf "$artifacts"
    mkdir -p "$corpus" "$artifacts"

    local seed_folders=(tests/fuzz/corpus/$target "$work_dir/fresh/$target")
    if [ -d "$regressions" ]; then seed_folders+=("$regressions"); fi

    local start=$SECONDS status=0
    "$asan_tree/tests/fuzz/brackwater_fuzz_$target" "$corpus" "${seed_folders[@]}" \
        -timeout=10 -rss_limit_mb=2048 -max_len=16384 -dict=tests/fuzz/xml.dict -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "$@" > "$log" 2>&1 || status=$?
    local elapsed=$((SECONDS - start))
    local executions seed crashes
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    seed=$(sed -n 's/^INFO: Seed: *//p' "$log" | head -n 1)
    crashes=$(find "$artifacts" -type f | wc -l)

    echo "fuzz $target: ${executions:-?} executions in $elapsed s from seed ${seed:-?}, $crashes crashes"

    if [ "$status" -ne 0 ] || [ "$crashes" -ne 0 ]; then
        grep -E -A3 'fuzz check failed|ERROR: |runtime error' "$log" | head -n 40
        if [ "$crashes" -ne 0 ]; then mkdir -p "$regressions" && cp "$artifacts"/* "$regressions/"; fi
        echo "fuzz $target: failed (log: $log); its input is now in $regressions (commit it with the fix)"
        return 1
    fi
}
