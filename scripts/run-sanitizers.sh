#!/usr/bin/env bash
# Runs the unit tests under AddressSanitizer with UndefinedBehaviorSanitizer (every test)
# and under ThreadSanitizer (the tests that run threads against each other). Each
# configuration has its own build tree, built with the project's usual compiler through
# scripts/build.sh.
#   scripts/run-sanitizers.sh
set -euo pipefail
cd "$(dirname "$0")/.."

tsan_test_filter='PresetConcurrency*:ConformanceThreading*'

configure_args=(
    -DCMAKE_C_COMPILER=gcc
    -DCMAKE_CXX_COMPILER=g++
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DBRACKWATER_BUILD_TESTS=ON)

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

timed()
{
    local label=$1; shift
    local start=$SECONDS
    "$@"
    echo "sanitizers: $label took $((SECONDS - start)) s"
}

timed "address+undefined build" \
    scripts/build.sh build-asan "${configure_args[@]}" -DBRACKWATER_SANITIZE=address,undefined -- brackwater_tests
timed "address+undefined unit tests" build-asan/tests/brackwater_tests

timed "thread build" \
    scripts/build.sh build-tsan "${configure_args[@]}" -DBRACKWATER_SANITIZE=thread -- brackwater_tests
timed "thread concurrency tests" build-tsan/tests/brackwater_tests --gtest_filter="$tsan_test_filter"

echo "sanitizers: all runs clean"
