#!/usr/bin/env bash
# The engine and its own unit tests (the ones that need no JUCE) built for 64-bit ARM with
# Debian's cross compiler, and run on this machine under qemu-aarch64 with Debian's arm64
# libraries as their root; then the engine's output on arm64 set against its output here, which
# must lie at least 80 dB below it in every case. Exits non-zero when a build, a test or a
# comparison fails.
#   scripts/check-arm64.sh [arm64-build-dir] [native-build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
install_missing_packages "${arm64_packages[@]}" libsimde-dev

build_dir=${1:-build-arm64}
native_dir=${2:-build-engine-native}
sysroot=/usr/aarch64-linux-gnu

BRACKWATER_SOURCE_DIR=tests/engine-only scripts/build.sh "$build_dir" \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -- brackwater_dsp_tests brackwater_engine_probe
BRACKWATER_SOURCE_DIR=tests/engine-only scripts/build.sh "$native_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -- brackwater_engine_probe

tests="$build_dir/tests/brackwater_dsp_tests"
if ! file "$tests" | grep -q "ARM aarch64"; then
    echo "check-arm64.sh: $tests is not an arm64 program" >&2
    exit 1
fi
qemu-aarch64 -L "$sysroot" "$tests"

renders=$(mktemp /tmp/brackwater-engine-renders-XXXXXX)
trap 'rm -f "$renders"' EXIT
"$native_dir/tests/brackwater_engine_probe" --write "$renders"
echo "check-arm64.sh: the engine on arm64 against the engine on $(uname -m):"
qemu-aarch64 -L "$sysroot" "$build_dir/tests/brackwater_engine_probe" --compare "$renders"
