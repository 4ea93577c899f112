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

# libFuzzer's limit for one input: a hang.
fuzz_timeout_seconds=10

# The longest a stalled execution may take to replay alone for the finding to be put down to the
# machine rather than the input: a hundredth of libFuzzer's timeout, and about a hundred times
# what an input takes here.
stall_replay_limit_ms=100

# fuzz_target TARGET WORK_DIR [libFuzzer option...]
# Runs every committed seed, fresh seed and kept regression first, then fuzzes as the options
# say; new inputs go to WORK_DIR/corpus/TARGET. A crash, a hang or a failed check fails it, and
# its input is copied into tests/fuzz/regressions/TARGET/ to be committed with the fix.
# A hang is confirmed first: the machine itself can stall one execution for seconds (a disk
# flushing a build's output, a busy host), so when every finding is a slow or timed-out input
# that replays at once, the run is put down to the machine and made once more.
fuzz_target()
{
    local status=0
    run_fuzz_target "$@" || status=$?
    [ "$status" -eq 2 ] || return "$status"

    echo "fuzz $1: running it once more"
    status=0
    run_fuzz_target "$@" || status=$?
    if [ "$status" -eq 2 ]; then echo "fuzz $1: failed: the machine stalled it twice (log: $2/$1.log)"; fi
    return "$status"
}

# run_fuzz_target TARGET WORK_DIR [libFuzzer option...]: one run, as fuzz_target says; exits 2
# when its only findings were stalls of the machine.
run_fuzz_target()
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
        -timeout="$fuzz_timeout_seconds" -rss_limit_mb=2048 -max_len=16384 -dict=tests/fuzz/xml.dict -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "$@" > "$log" 2>&1 || status=$?
    local elapsed=$((SECONDS - start))
    local executions seed crashes slowest
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    seed=$(sed -n 's/^INFO: Seed: *//p' "$log" | head -n 1)
    slowest=$(sed -n 's/^stat::slowest_unit_time_sec: *//p' "$log")
    crashes=$(find "$artifacts" -type f | wc -l)

    echo "fuzz $target: ${executions:-?} executions in $elapsed s from seed ${seed:-?}, $crashes crashes, slowest input ${slowest:-?} s"

    if [ "$status" -eq 0 ] && [ "$crashes" -eq 0 ]; then return 0; fi

    if [ "$crashes" -ne 0 ] && only_machine_stalls "$target" "$artifacts" "$log"; then return 2; fi

    grep -E -A3 'fuzz check failed|ERROR: |runtime error|Slowest unit' "$log" | head -n 40
    if [ "$crashes" -ne 0 ]; then mkdir -p "$regressions" && cp "$artifacts"/* "$regressions/"; fi
    echo "fuzz $target: failed (log: $log); its input is now in $regressions (commit it with the fix)"
    return 1
}

# only_machine_stalls TARGET ARTIFACTS LOG: true when every finding is a slow or timed-out input
# that replays alone within stall_replay_limit_ms, and the log shows no other fault.
only_machine_stalls()
{
    local target=$1 artifacts=$2 log=$3 artifact replay_ms
    if grep -q -E 'fuzz check failed|runtime error|ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer: (deadly|out-of-memory|fuzz target))' "$log"; then
        return 1
    fi

    for artifact in "$artifacts"/*; do
        case $(basename "$artifact") in
            slow-unit-* | timeout-*) ;;
            *) return 1 ;;
        esac
        replay_ms=$("$asan_tree/tests/fuzz/brackwater_fuzz_$target" -timeout="$fuzz_timeout_seconds" "$artifact" 2>&1 \
            | sed -n 's/^Executed .* in \([0-9]*\) ms$/\1/p')
        if [ -z "$replay_ms" ] || [ "$replay_ms" -gt "$stall_replay_limit_ms" ]; then return 1; fi
        echo "fuzz $target: $(basename "$artifact") was slow in the run but replays alone in $replay_ms ms: the machine stalled, not the input"
    done
}
