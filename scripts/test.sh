#!/usr/bin/env bash
# The test command: installs every package the tests need, builds everything in ./build, and on a
# virtual display of its own runs the whole CTest suite, then the formatting check of our own code,
# the sanitizer runs, the fuzzers and the engine's unit tests built for arm64. Ends with one line "tests: N passed, N failed" and a non-zero status on any
# failure.
#   scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
source scripts/lib/timing.sh
source scripts/lib/virtual-display.sh

started=$SECONDS
timed "packages" install_missing_packages "${test_packages[@]}"

timed "main build" scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRACKWATER_BUILD_TESTS=ON

start_virtual_display
trap stop_virtual_display EXIT

passed=0
failed=0

ctest_log=$(mktemp /tmp/brackwater-ctest-XXXXXX)
timed "ctest suite" ctest --test-dir build --output-on-failure 2>&1 | tee "$ctest_log" || true
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$ctest_log" || true)
rm -f "$ctest_log"
if [ -n "$summary" ]; then
    ctest_failed=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<< "$summary")
    ctest_total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<< "$summary")
    passed=$((passed + ctest_total - ctest_failed))
    failed=$((failed + ctest_failed))
else
    echo "ctest ended without its summary line"
    failed=$((failed + 1))
fi

for stage in check-format run-sanitizers run-fuzzers check-arm64; do
    echo "=== scripts/$stage.sh"
    if timed "$stage" bash "scripts/$stage.sh"; then
        passed=$((passed + 1))
    else
        echo "scripts/$stage.sh failed"
        failed=$((failed + 1))
    fi
done

echo "timing: the whole test command took $((SECONDS - started)) s"
echo "tests: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
