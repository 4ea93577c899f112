#!/usr/bin/env bash
# Installs a built Brackwater for the current user, without root, from the build's install rules:
# cmake --install with the prefix ~/.local puts the standalone program (brackwater) and
# brackwater-render in ~/.local/bin, their manual pages in ~/.local/share/man/man1 and the desktop
# entry with its icon under ~/.local/share; Brackwater.vst3 goes into ~/.vst3 and Brackwater.lv2
# into ~/.lv2, where hosts look. The factory presets come with the plug-in itself, which writes
# them into a new user's preset folder.
# Everything it puts down, and every folder it had to create, is listed in a manifest, so that
# scripts/uninstall.sh removes exactly that.
#   scripts/install-files.sh BUILD_DIR
set -euo pipefail

repo_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "$1" && pwd)
source "$repo_dir/scripts/lib/install-layout.sh"

stage=$(mktemp -d /tmp/brackwater-install-XXXXXX)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build_dir" --prefix "$user_prefix" > /dev/null
staged_prefix="$stage$user_prefix"

manifest_entries=()

# Folders an earlier install created stay its own to remove, and so do the demo's files.
if [ -f "$install_manifest" ]; then
    while IFS= read -r entry; do
        case "$entry" in folder$'\t'* | demo$'\t'*) manifest_entries+=("$entry") ;; esac
    done < "$install_manifest"
fi

make_folder_for() {
    local folder
    while IFS= read -r folder; do
        manifest_entries+=("folder"$'\t'"$folder")
    done < <(folders_missing_for "$1")
    mkdir -p "$1"
}

# Copies next to the target first and then swaps it in, so an interrupted install never leaves
# a half-copied bundle or program where a host or a shell would find it.
replace_with_copy() {
    local source=$1 target=$2 kind=$3
    make_folder_for "$(dirname "$target")"
    rm -rf "$target.installing"
    cp -a "$source" "$target.installing"
    rm -rf "$target"
    mv "$target.installing" "$target"
    manifest_entries+=("$kind"$'\t'"$target")
    echo "  $target"
}

echo "Installing Brackwater for $(id -un):"
for plugin_folder in "$(build_setting "$build_dir" BRACKWATER_INSTALL_VST3DIR):$vst3_install_dir" \
                     "$(build_setting "$build_dir" BRACKWATER_INSTALL_LV2DIR):$lv2_install_dir"; do
    staged_folder="$staged_prefix/${plugin_folder%%:*}"
    for bundle in "$staged_folder"/*; do
        replace_with_copy "$bundle" "${plugin_folder#*:}/$(basename "$bundle")" bundle
    done
    rm -rf "$staged_folder"
done
while IFS= read -r staged_file; do
    replace_with_copy "$staged_file" "$user_prefix/${staged_file#"$staged_prefix"/}" file
done < <(find "$staged_prefix" -type f | sort)

make_folder_for "$(dirname "$install_manifest")"
printf '%s\n' "${manifest_entries[@]}" | awk '!seen[$0]++' > "$install_manifest.new"
mv "$install_manifest.new" "$install_manifest"

case ":$PATH:" in
    *":$bin_install_dir:"*) ;;
    *) echo "Note: $bin_install_dir is not on your PATH; add it to run brackwater and brackwater-render by name." ;;
esac
