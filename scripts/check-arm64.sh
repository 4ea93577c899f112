#!/usr/bin/env bash
# The engine and its own unit tests (the ones that need no JUCE) built for 64-bit ARM with
# Debian's cross compiler, and run on this machine under qemu-aarch64 with Debian's arm64
# libraries as their root. Exits non-zero when the build or any test fails.
#   scripts/check-arm64.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
install_missing_packages "${arm64_packages[@]}" libsimde-dev

build_dir=${1:-build-arm64}
sysroot=/usr/aarch64-linux-gnu

BRACKWATER_SOURCE_DIR=tests/engine-only scripts/build.sh "$build_dir" \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -- brackwater_dsp_tests

tests="$build_dir/tests/brackwater_dsp_tests"
if ! file "$tests" | grep -q "ARM aarch64"; then
    echo "check-arm64.sh: $tests is not an arm64 program" >&2
    exit 1
fi
qemu-aarch64 -L "$sysroot" "$tests"
