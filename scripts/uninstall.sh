#!/usr/bin/env bash
# Removes Brackwater. There are two kinds of install, and each is removed its own way:
# - the per-user install that scripts/install.sh made (with scripts/install-files.sh) in your
#   home folder: removed by default, exactly what its manifest lists and nothing else: the
#   bundles and files it put down, the demo's files, and then every folder it created that is
#   empty by then;
# - the Debian package that scripts/package.sh made, installed system-wide with apt: removed
#   with apt, as root; with --package this script runs that for you.
# Presets, yours and the factory presets the plug-in wrote into your preset folder, are never
# removed: they are your files.
#   scripts/uninstall.sh              removes the per-user install
#   scripts/uninstall.sh --package    removes the Debian package (as root)
set -euo pipefail

repo_dir=$(cd "$(dirname "$0")/.." && pwd)
source "$repo_dir/scripts/lib/install-layout.sh"

package_name=brackwater
package_removal="apt remove $package_name"

usage() {
    echo "usage: scripts/uninstall.sh [--package]"
    echo "  without options: removes the per-user install that scripts/install.sh made in your home folder"
    echo "  --package:       removes the $package_name Debian package (made by scripts/package.sh and"
    echo "                   installed with apt) from the whole system; needs root"
    echo "Your presets stay in either case."
}

remove_package=false
case "${1:-}" in
    "") ;;
    --package) remove_package=true ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
esac
[ $# -le 1 ] || { usage >&2; exit 2; }

package_installed() {
    dpkg-query -W -f='${Status}' "$package_name" 2> /dev/null | grep -q "install ok installed"
}

# Only paths inside the home folder are touched, whatever the manifest says.
inside_home() {
    case "$1" in
        "$HOME"/*) return 0 ;;
        *) echo "  skipped $1 (outside $HOME)"; return 1 ;;
    esac
}

remove_user_install() {
    local kind first second folders=()
    echo "Removing the per-user install of Brackwater for $(id -un):"
    while IFS=$'\t' read -r kind first second; do
        case "$kind" in
            bundle | program | file | demo)
                inside_home "$first" || continue
                [ -e "$first" ] || [ -L "$first" ] || continue
                rm -rf "$first"
                echo "  removed $first"
                ;;
            folder)
                inside_home "$first" && folders+=("$first")
                ;;
            preset)
                # Installs made before the plug-in wrote its own factory presets copied them and
                # listed each with its checksum; one the user has not changed since goes too.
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

    # Innermost first, so that a folder whose only content was a folder the install made goes too;
    # one that holds anything else stays.
    if [ ${#folders[@]} -gt 0 ]; then
        while IFS= read -r folder; do
            if [ -d "$folder" ] && rmdir "$folder" 2> /dev/null; then
                echo "  removed the folder $folder"
            fi
        done < <(printf '%s\n' "${folders[@]}" | awk '{ print length($0) "\t" $0 }' | sort -rn | cut -f2-)
    fi
    rmdir "$(dirname "$install_manifest")" 2> /dev/null || true
    echo "Your presets in $(default_preset_dir) are left as they are."
}

remove_system_package() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "Removing the package needs root: run  sudo $package_removal" >&2
        exit 1
    fi
    echo "Removing the $package_name package:"
    DEBIAN_FRONTEND=noninteractive apt-get remove -y "$package_name"
}

if $remove_package; then
    if package_installed; then
        remove_system_package
    else
        echo "The $package_name package is not installed; nothing to remove."
    fi
    if [ -f "$install_manifest" ]; then
        echo "A per-user install remains in your home folder; scripts/uninstall.sh without --package removes it."
    fi
    exit 0
fi

if [ -f "$install_manifest" ]; then
    remove_user_install
else
    echo "Nothing to uninstall for $(id -un): no per-user install is recorded in $install_manifest."
fi
if package_installed; then
    echo "The $package_name package is installed system-wide; remove it with  sudo $package_removal"
    echo "(or scripts/uninstall.sh --package as root)."
fi
