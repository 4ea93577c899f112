#!/usr/bin/env bash
# The main command, for a fresh Debian 12 machine (as root, or any user who may run apt-get):
#   1. installs the Debian packages that are missing (README.md says what each is for);
#   2. builds the release: Brackwater.vst3, Brackwater.lv2, the standalone program and
#      brackwater-render, in ./build-release;
#   3. installs them for the current user (scripts/install-files.sh); the plug-in brings its own
#      factory presets;
#   4. runs the main job (scripts/render-demo.sh) and says where its result is.
#   scripts/install.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh

install_missing_packages "${build_packages[@]}" "${main_job_packages[@]}"

scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release \
    -- Brackwater_VST3 Brackwater_LV2 Brackwater_Standalone brackwater-render

scripts/install-files.sh build-release
scripts/render-demo.sh
