#!/usr/bin/env bash
# Installs a built Brackwater for the current user, without root:
#   Brackwater.vst3 into ~/.vst3, Brackwater.lv2 into ~/.lv2, the standalone program as
#   ~/.local/bin/brackwater, brackwater-render into ~/.local/bin, and the factory presets into the
#   plug-in's default preset folder, where a file the user already has is never replaced.
# Everything it puts down is listed in a manifest, so that scripts/uninstall.sh removes exactly that.
#   scripts/install-files.sh BUILD_DIR
set -euo pipefail

repo_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$1
source "$repo_dir/scripts/lib/install-layout.sh"

# The one artefact of each kind in the build tree (a single-configuration build has one).
artefact() {
    local matches=("$build_dir"/Brackwater_artefacts/*/"$1")
    if [ ${#matches[@]} -ne 1 ] || [ ! -e "${matches[0]}" ]; then
        echo "install-files: expected one $1 in $build_dir/Brackwater_artefacts, found ${#matches[@]}" >&2
        exit 1
    fi
    echo "${matches[0]}"
}

vst3_bundle=$(artefact VST3/Brackwater.vst3)
lv2_bundle=$(artefact LV2/Brackwater.lv2)
standalone_program=$(artefact Standalone/Brackwater)
render_program="$build_dir/tools/brackwater-render"
preset_dir=$(default_preset_dir)

manifest_entries=()

# Copies next to the target first and then swaps it in, so an interrupted install never leaves
# a half-copied bundle where a host would load it.
replace_with_copy() {
    local source=$1 target=$2 kind=$3
    mkdir -p "$(dirname "$target")"
    rm -rf "$target.installing"
    cp -r "$source" "$target.installing"
    rm -rf "$target"
    mv "$target.installing" "$target"
    manifest_entries+=("$kind"$'\t'"$target")
    echo "  $target"
}

# A factory preset goes in only where the user has no file of that name; one this script put
# there earlier stays listed, as long as it is unchanged.
install_presets() {
    local previous_entries=() preset target checksum kind recorded_checksum path
    if [ -f "$install_manifest" ]; then
        while IFS=$'\t' read -r kind recorded_checksum path; do
            [ "$kind" = preset ] && previous_entries+=("$recorded_checksum"$'\t'"$path")
        done < "$install_manifest"
    fi

    mkdir -p "$preset_dir"
    for preset in "$repo_dir"/presets/*.bw; do
        target="$preset_dir/$(basename "$preset")"
        if [ -e "$target" ]; then
            checksum=$(sha256sum < "$target" | cut -d' ' -f1)
            if printf '%s\n' "${previous_entries[@]}" | grep -qxF "$checksum"$'\t'"$target"; then
                manifest_entries+=("preset"$'\t'"$checksum"$'\t'"$target")
            fi
            echo "  kept your $target"
            continue
        fi
        cp "$preset" "$target"
        checksum=$(sha256sum < "$target" | cut -d' ' -f1)
        manifest_entries+=("preset"$'\t'"$checksum"$'\t'"$target")
        echo "  $target"
    done
}

echo "Installing Brackwater for $(id -un):"
replace_with_copy "$vst3_bundle" "$vst3_install_dir/Brackwater.vst3" bundle
replace_with_copy "$lv2_bundle" "$lv2_install_dir/Brackwater.lv2" bundle
replace_with_copy "$standalone_program" "$bin_install_dir/$standalone_install_name" program
if [ -x "$render_program" ]; then
    replace_with_copy "$render_program" "$bin_install_dir/$render_install_name" program
fi
install_presets

mkdir -p "$(dirname "$install_manifest")"
printf '%s\n' "${manifest_entries[@]}" > "$install_manifest.new"
mv "$install_manifest.new" "$install_manifest"

case ":$PATH:" in
    *":$bin_install_dir:"*) ;;
    *) echo "Note: $bin_install_dir is not on your PATH; add it to run brackwater and brackwater-render by name." ;;
esac
