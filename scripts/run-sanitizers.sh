#!/usr/bin/env bash
# Runs every unit test under AddressSanitizer with UndefinedBehaviorSanitizer, and the tests
# that run threads against each other under ThreadSanitizer. Each sanitizer has its own build
# tree (scripts/lib/sanitizer-trees.sh), built through scripts/build.sh.
#   scripts/run-sanitizers.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
source scripts/lib/timing.sh
source scripts/lib/sanitizer-trees.sh

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

install_missing_packages "${build_packages[@]}" "${fuzz_packages[@]}"

timed "address+undefined build" build_asan_tree brackwater_tests brackwater_concurrency_tests
timed "address+undefined unit tests" "$asan_tree/tests/brackwater_tests"
timed "address+undefined concurrency tests" "$asan_tree/tests/brackwater_concurrency_tests"

timed "thread build" build_tsan_tree brackwater_concurrency_tests
timed "thread concurrency tests" "$tsan_tree/tests/brackwater_concurrency_tests"

echo "sanitizers: all runs clean"
