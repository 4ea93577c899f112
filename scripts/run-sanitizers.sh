#!/usr/bin/env bash
# Runs the unit tests under AddressSanitizer with UndefinedBehaviorSanitizer (every test)
# and under ThreadSanitizer (the tests that run threads against each other). Each
# configuration has its own build tree, built with clang through scripts/build.sh.
#   scripts/run-sanitizers.sh
# scripts/run-fuzzers.sh sources this file for the address-sanitizer tree, which it shares.
set -euo pipefail

asan_build_dir=build-asan
tsan_build_dir=build-tsan
asan_targets=(brackwater_tests brackwater_fuzz_seeds brackwater_fuzz_state_blob brackwater_fuzz_preset_file)
tsan_test_filter='PresetConcurrency*:ConformanceThreading*'

clang_configure_args=(
    -DCMAKE_C_COMPILER=clang-14
    -DCMAKE_CXX_COMPILER=clang++-14
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DBRACKWATER_BUILD_TESTS=ON)

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

install_clang()
{
    if ! dpkg -s clang-14 libclang-rt-14-dev > /dev/null 2>&1; then
        apt-get update
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends clang-14 libclang-rt-14-dev
    fi
}

# The address-sanitizer tree also carries the libFuzzer coverage hooks, so the fuzz
# targets and the unit tests share one compile of the plug-in and JUCE.
build_asan_tree()
{
    scripts/build.sh "$asan_build_dir" "${clang_configure_args[@]}" \
        -DBRACKWATER_SANITIZE=address,undefined -DBRACKWATER_FUZZ=ON -- "${asan_targets[@]}"
}

build_tsan_tree()
{
    scripts/build.sh "$tsan_build_dir" "${clang_configure_args[@]}" \
        -DBRACKWATER_SANITIZE=thread -- brackwater_tests
}

timed()
{
    local label=$1; shift
    local start=$SECONDS
    "$@"
    echo "sanitizers: $label took $((SECONDS - start)) s"
}

main()
{
    cd "$(dirname "$0")/.."
    install_clang

    timed "address+undefined build" build_asan_tree
    timed "address+undefined unit tests" "$asan_build_dir/tests/brackwater_tests"

    timed "thread build" build_tsan_tree
    timed "thread concurrency tests" "$tsan_build_dir/tests/brackwater_tests" --gtest_filter="$tsan_test_filter"

    echo "sanitizers: all runs clean"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    main "$@"
fi
