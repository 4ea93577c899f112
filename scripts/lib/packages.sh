# Sourced by install.sh, package.sh and test.sh: the Debian 12 packages each command needs, and
# a function that installs those that are missing. README.md says why each one is there.

# Building the plug-in, the standalone program and brackwater-render (tests and benchmarks off).
build_packages=(
    g++ cmake ninja-build ccache pkg-config  # compiler and build tools; ccache makes rebuilds fast
    juce-modules-source                      # JUCE 7.0.5: its modules, CMake support and juceaide;
                                             # it pulls in the X11, ALSA, FreeType and GTK headers
    libsndfile1-dev            # brackwater-render reads and writes its audio files through libsndfile
    libjack-jackd2-dev         # JACK's headers for the standalone program's JACK support; the program
                               # loads libjack when it runs, so it never depends on the package
    libsimde-dev               # SIMDe: the engine's vector code on any processor (headers only)
    lv2-dev                    # the LV2 C headers the LV2 plug-in is written on
)

# The engine and its unit tests built for arm64 and run under emulation (scripts/check-arm64.sh).
arm64_packages=(
    g++-aarch64-linux-gnu  # Debian's cross compiler, with the arm64 C and C++ libraries
    qemu-user              # qemu-aarch64: runs the arm64 test program on this machine
    googletest             # GoogleTest's sources, built with the cross compiler
)

# The main job: a generated phrase to render, and a font for the picture's labels.
main_job_packages=(
    sox                # synthesises the demo phrase
    fonts-dejavu-core  # the font JUCE finds for the waveform picture's labels
)

# The spectrum picture of the README's "Sound" section (scripts/plot-grit-aliasing.sh).
picture_packages=(
    gnuplot-nox  # draws the spectra of the sine through grit, before and after
)

# The fuzzers: libFuzzer and the sanitizer runtimes come with Debian's clang.
fuzz_packages=(clang-14 libclang-rt-14-dev)

# Making the Debian package (scripts/package.sh) and judging it as Debian's own tools do.
package_packages=(
    dpkg-dev  # dpkg-shlibdeps: the package's dependencies, read from what its binaries link
    binutils  # strip: packaged binaries carry no debugging symbols
    lintian   # Debian's checks of a package, which the package passes without errors or warnings
)

# Everything the test suite runs.
test_packages=(
    "${build_packages[@]}" "${main_job_packages[@]}" "${fuzz_packages[@]}" "${package_packages[@]}" "${arm64_packages[@]}"
    libgtest-dev libgmock-dev libbenchmark-dev  # the tests and benchmarks (BRACKWATER_BUILD_TESTS=ON)
    libflac-dev libvorbis-dev  # JUCE's FLAC and Ogg Vorbis formats, which the tests' own host links
    sordi               # sord_validate, which lv2_validate (from lv2-dev) runs: the LV2
                        # description against the LV2 vocabularies
    xvfb xauth xdotool  # a virtual display for the editor and standalone tests, and a way to click
    lilv-utils          # lv2ls and lv2info: an LV2 host library's view of the bundle
    ardour              # Ardour 7 and its headless Lua session tool, for the real-DAW test
    sndfile-programs    # sndfile-convert: the renderer's RF64, Opus and MP3 test inputs, which sox cannot write
    clang-format        # the formatting check of our own code
    jackd2              # jackd with its dummy driver, jack_lsp and jack_connect: the standalone
                        # program's JACK test, which needs no sound card
)

# Installs whichever of the named packages are missing (apt-get update only when some are).
install_missing_packages() {
    local missing=() package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2> /dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        echo "All $# packages needed are installed."
        return 0
    fi
    echo "Installing ${#missing[@]} missing packages: ${missing[*]}"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}
