#!/usr/bin/env bash
# The host-level tests, run on the VST3 bundle that the package installs instead of the build
# tree's own. First a bundle that does not exist, which must fail: that shows the tests load the
# bundle they are given.
#   check-packaged-vst3.sh PATH/brackwater_host_tests PATH/Brackwater.vst3
set -euo pipefail

host_tests=$1
bundle=$2

if BRACKWATER_VST3_BUNDLE="$bundle.missing" "$host_tests" --gtest_filter='PluginIdentity.*' > /dev/null 2>&1; then
    echo "FAIL: the host tests passed with a bundle that does not exist; they ignore BRACKWATER_VST3_BUNDLE"
    exit 1
fi

BRACKWATER_VST3_BUNDLE="$bundle" "$host_tests"
