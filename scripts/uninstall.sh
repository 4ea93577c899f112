#!/usr/bin/env bash
# Removes what scripts/install-files.sh (run by scripts/install.sh) installed for the current
# user, and nothing else: the bundles and programs it lists, and each factory preset only while
# it is unchanged. Presets the user saved or edited stay in the preset folder.
#   scripts/uninstall.sh
set -euo pipefail

repo_dir=$(cd "$(dirname "$0")/.." && pwd)
source "$repo_dir/scripts/lib/install-layout.sh"

if [ ! -f "$install_manifest" ]; then
    echo "Nothing to uninstall: no Brackwater install is recorded in $install_manifest."
    exit 0
fi

# Only paths inside the home folder are touched, whatever the manifest says.
inside_home() {
    case "$1" in
        "$HOME"/*) return 0 ;;
        *) echo "  skipped $1 (outside $HOME)"; return 1 ;;
    esac
}

echo "Removing Brackwater for $(id -un):"
while IFS=$'\t' read -r kind first second; do
    case "$kind" in
        bundle | program)
            inside_home "$first" || continue
            rm -rf "$first"
            echo "  removed $first"
            ;;
        preset)
            inside_home "$second" || continue
            [ -f "$second" ] || continue
            if [ "$(sha256sum < "$second" | cut -d' ' -f1)" = "$first" ]; then
                rm -f "$second"
                echo "  removed $second"
            else
                echo "  kept $second (changed since it was installed)"
            fi
            ;;
    esac
done < "$install_manifest"

rm -f "$install_manifest"
rmdir "$(dirname "$install_manifest")" 2> /dev/null || true
echo "Your own presets in $(default_preset_dir) are left as they are."
