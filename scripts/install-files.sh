#!/usr/bin/env bash
# Installs a built Brackwater for the current user, without root:
#   Brackwater.vst3 into ~/.vst3, Brackwater.lv2 into ~/.lv2, the standalone program as
#   ~/.local/bin/brackwater, and brackwater-render into ~/.local/bin. The factory presets come
#   with the plug-in itself, which writes them into a new user's preset folder.
# Everything it puts down is listed in a manifest, so that scripts/uninstall.sh removes exactly that.
#   scripts/install-files.sh BUILD_DIR
set -euo pipefail

repo_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$1
source "$repo_dir/scripts/lib/install-layout.sh"
source "$repo_dir/scripts/lib/build-artefacts.sh"

vst3_bundle=$(build_artefact "$build_dir" VST3/Brackwater.vst3)
lv2_bundle=$(build_artefact "$build_dir" LV2/Brackwater.lv2)
standalone_program=$(build_artefact "$build_dir" Standalone/Brackwater)
render_program=$(build_render_program "$build_dir")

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

echo "Installing Brackwater for $(id -un):"
replace_with_copy "$vst3_bundle" "$vst3_install_dir/Brackwater.vst3" bundle
replace_with_copy "$lv2_bundle" "$lv2_install_dir/Brackwater.lv2" bundle
replace_with_copy "$standalone_program" "$bin_install_dir/$standalone_install_name" program
if [ -x "$render_program" ]; then
    replace_with_copy "$render_program" "$bin_install_dir/$render_install_name" program
fi

mkdir -p "$(dirname "$install_manifest")"
printf '%s\n' "${manifest_entries[@]}" > "$install_manifest.new"
mv "$install_manifest.new" "$install_manifest"

case ":$PATH:" in
    *":$bin_install_dir:"*) ;;
    *) echo "Note: $bin_install_dir is not on your PATH; add it to run brackwater and brackwater-render by name." ;;
esac
