# Sourced by run-sanitizers.sh and (through fuzzing.sh) by run-fuzzers.sh and fuzz-long.sh: the
# two sanitizer build trees and how each is configured. Both are built with clang: libFuzzer is
# clang's, and clang builds an instrumented JUCE in a fraction of the time gcc takes.
sanitizer_tree_args=(
    -DCMAKE_C_COMPILER=clang-14
    -DCMAKE_CXX_COMPILER=clang++-14
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DBRACKWATER_BUILD_TESTS=ON)

# AddressSanitizer with UndefinedBehaviorSanitizer. The fuzz targets are built in the same tree
# as the unit tests, on one compile of JUCE; only the plug-in's own code carries the fuzzers'
# coverage instrumentation.
asan_tree=build-asan
asan_configure_args=("${sanitizer_tree_args[@]}" -DBRACKWATER_SANITIZE=address,undefined -DBRACKWATER_FUZZ=ON)

# ThreadSanitizer, for the one test program whose tests race threads against each other.
tsan_tree=build-tsan
tsan_configure_args=("${sanitizer_tree_args[@]}" -DBRACKWATER_SANITIZE=thread)

# build_asan_tree TARGET...
build_asan_tree()
{
    scripts/build.sh "$asan_tree" "${asan_configure_args[@]}" -- "$@"
}

# build_tsan_tree TARGET...
build_tsan_tree()
{
    scripts/build.sh "$tsan_tree" "${tsan_configure_args[@]}" -- "$@"
}
