#!/usr/bin/env bash
# Makes the Debian package from this build tree's own artefacts, as scripts/package.sh does for a
# release (lintian included: it fails on any error or warning), and unpacks it into WORK_DIR/root,
# a throw-away root that the other packaging tests read.
#   package-build-tree.sh BUILD_DIR WORK_DIR
set -euo pipefail

build_dir=$1
work_dir=$2
repo_dir=$(cd "$(dirname "$0")/../.." && pwd)

rm -rf "$work_dir"
mkdir -p "$work_dir"
bash "$repo_dir/scripts/package.sh" --from-build "$build_dir" --output "$work_dir"

packages=("$work_dir"/brackwater_*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || { echo "FAIL: no package in $work_dir"; exit 1; }
dpkg-deb -x "${packages[0]}" "$work_dir/root"
echo "unpacked $(basename "${packages[0]}") into $work_dir/root"
