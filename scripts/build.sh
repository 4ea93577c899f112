#!/usr/bin/env bash
# Configures and builds one tree. Builds take a machine-wide lock, because two JUCE
# builds at once on a small machine starve each other; a second caller simply waits.
#   scripts/build.sh [build-dir] [extra cmake configure arguments...] [-- targets...]
# BRACKWATER_SOURCE_DIR names another project to configure than the whole one (tests/engine-only).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
shift || true
configure_args=()
targets=()
while [ $# -gt 0 ]; do
    if [ "$1" = "--" ]; then shift; targets=("$@"); break; fi
    configure_args+=("$1"); shift
done
# Let every clone share one compiler cache: paths inside the checkout are hashed relative to
# it, and the build folder itself is left out of the hash.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
exec 9>/tmp/brackwater-build.lock
waiting_since=$SECONDS
if ! flock -n 9; then
    echo "build.sh: another build is running; waiting for it to finish..."
    flock 9
fi
building_since=$SECONDS
if [ ! -f "$build_dir/build.ninja" ] || [ ${#configure_args[@]} -gt 0 ]; then
    cmake -S "${BRACKWATER_SOURCE_DIR:-.}" -B "$build_dir" -G Ninja ${configure_args[@]+"${configure_args[@]}"}
fi
if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$build_dir" -j"$(nproc)" --target "${targets[@]}"
else
    cmake --build "$build_dir" -j"$(nproc)"
fi
echo "build.sh: $build_dir built in $((SECONDS - building_since)) s (after $((building_since - waiting_since)) s waiting for another build)"
