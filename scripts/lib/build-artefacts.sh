# Sourced by install-files.sh and package.sh: where a build tree keeps what they install.

# The one artefact of a kind in BUILD_DIR (a single-configuration build has one), for example
# build_artefact build-release VST3/Brackwater.vst3; exits with a message when there is not one.
build_artefact() {
    local build_dir=$1 kind=$2
    local matches=("$build_dir"/Brackwater_artefacts/*/"$kind")
    if [ ${#matches[@]} -ne 1 ] || [ ! -e "${matches[0]}" ]; then
        echo "expected one $kind in $build_dir/Brackwater_artefacts, found ${#matches[@]}" >&2
        exit 1
    fi
    echo "${matches[0]}"
}

# brackwater-render, which the tools folder builds.
build_render_program() {
    echo "$1/tools/brackwater-render"
}
