#!/usr/bin/env bash
# The per-user install and uninstall, and the factory presets the plug-in writes itself, in a
# throw-away home whose ~/.config/user-dirs.dirs moves the configuration folder elsewhere (as
# JUCE honours it):
# - the plug-in, loaded once by brackwater-render, creates its default preset folder exactly
#   where install-layout.sh says it is, with every factory preset in it, byte for byte;
# - loaded again, it leaves that folder as the user left it: an edited preset keeps its content
#   and a deleted one stays deleted;
# - install puts everything the build's install rules list in place under the per-user layout
#   (bundles, programs, manual pages, desktop entry and icon); the demo render joins it; uninstall
#   removes all of that and every folder the install or the demo created, and leaves every
#   preset, every folder that was there before and whatever else is in it, except that a
#   factory preset listed by an older install goes while it is unchanged;
# - with the Debian package installed (dpkg-query and apt-get stand-ins on PATH), uninstall
#   names the apt command, and with --package runs it.
#   check-install.sh BUILD_DIR
set -euo pipefail

build_dir=$(cd "$1" && pwd)
repo_dir=$(cd "$(dirname "$0")/../.." && pwd)
source "$repo_dir/scripts/lib/throwaway-home.sh"
source "$repo_dir/scripts/lib/install-layout.sh"

problems=0
problem() {
    echo "FAIL: $*"
    problems=$((problems + 1))
}
expect_present() { [ -e "$1" ] || problem "$1 is missing"; }
expect_absent() { [ ! -e "$1" ] || problem "$1 is still there"; }

mkdir -p "$HOME/moved-config"
printf '# written by the install test\nXDG_CONFIG_HOME="$HOME/moved-config"\n' > "$XDG_CONFIG_HOME/user-dirs.dirs"
# The environment variable would take the place of that file's line.
unset XDG_CONFIG_HOME
preset_dir=$(default_preset_dir)
[ "$preset_dir" = "$HOME/moved-config/Fernhollow/Brackwater/Presets" ] \
    || problem "the preset folder resolves to $preset_dir, not into the moved configuration folder"

render="$build_dir/tools/brackwater-render"
load_plugin() { "$render" --list-params > /dev/null; }

load_plugin
[ -d "$preset_dir" ] || problem "the plug-in did not create its preset folder where install-layout.sh puts it ($preset_dir)"
for preset in "$repo_dir"/presets/*.bw; do
    cmp -s "$preset" "$preset_dir/$(basename "$preset")" \
        || problem "the plug-in's first run did not write $(basename "$preset") as shipped"
done
written=$(find "$preset_dir" -type f | wc -l)
shipped=$(find "$repo_dir/presets" -name '*.bw' | wc -l)
[ "$written" -eq "$shipped" ] || problem "the first run wrote $written files, there are $shipped factory presets"

# The user edits one factory preset, deletes another and saves one of their own.
edited_preset="$preset_dir/Dub Echo.bw"
deleted_preset="$preset_dir/Ambient Wash.bw"
user_preset="$preset_dir/My Own.bw"
factory_checksum() { sha256sum < "$repo_dir/presets/$1" | cut -d' ' -f1; }
echo "user's dub echo" > "$edited_preset"
rm "$deleted_preset"
echo "user's own" > "$user_preset"

load_plugin
[ "$(cat "$edited_preset")" = "user's dub echo" ] || problem "loading the plug-in again replaced an edited preset"
expect_absent "$deleted_preset"

# A folder of the layout that holds something of the user's before the install.
other_bundle="$HOME/.lv2/Other.lv2/manifest.ttl"
mkdir -p "$(dirname "$other_bundle")"
echo "someone else's plug-in" > "$other_bundle"

bash "$repo_dir/scripts/install-files.sh" "$build_dir" > /dev/null
# Installed twice, as a user who runs the install again after an update does.
bash "$repo_dir/scripts/install-files.sh" "$build_dir" > /dev/null

installed=(
    "$HOME/.vst3/Brackwater.vst3/Contents/x86_64-linux/Brackwater.so"
    "$HOME/.lv2/Brackwater.lv2/manifest.ttl"
    "$HOME/.local/share/man/man1/brackwater.1"
    "$HOME/.local/share/man/man1/brackwater-render.1"
    "$HOME/.local/share/applications/brackwater.desktop"
    "$HOME/.local/share/icons/hicolor/scalable/apps/brackwater.svg"
)
for file in "${installed[@]}"; do expect_present "$file"; done

# The README's table of what goes where, for what the install rules put down, says the same.
mapfile -t readme_paths < <(awk '/^### What goes where/ { inside = 1; next } inside && /^#/ { exit }
    inside && /^\| (VST3 plug-in|LV2 plug-in|standalone program|renderer|manual pages) \|/' "$repo_dir/README.md" \
    | grep -o '`~/[^`]*`' | tr -d '`' | sed "s|^~|$HOME|")
[ ${#readme_paths[@]} -ge 6 ] || problem "the README's table of what goes where names only ${#readme_paths[@]} installed paths"
for path in "${readme_paths[@]}"; do
    [ -e "$path" ] || problem "the README says the install puts $path, but it is not there"
done
[ -x "$HOME/.local/bin/brackwater" ] || problem "the standalone program is not installed as ~/.local/bin/brackwater"
[ -x "$HOME/.local/bin/brackwater-render" ] || problem "brackwater-render is not installed in ~/.local/bin"
expect_absent "$HOME/.local/lib"
expect_absent "$deleted_preset"

bash "$repo_dir/scripts/render-demo.sh" > /dev/null
for file in phrase.wav phrase-dub-echo.wav phrase-dub-echo.png; do expect_present "$demo_dir/$file"; done

# An install made before the plug-in wrote its own presets listed the ones it copied.
unchanged_listed="$preset_dir/Tape Slapback.bw"
printf 'preset\t%s\t%s\npreset\t%s\t%s\n' \
    "$(factory_checksum "Tape Slapback.bw")" "$unchanged_listed" \
    "$(factory_checksum "Dub Echo.bw")" "$edited_preset" >> "$install_manifest"

bash "$repo_dir/scripts/uninstall.sh" > /dev/null

for file in "${installed[@]}" "${readme_paths[@]}"; do expect_absent "$file"; done
# The folders the install and the demo created, now empty, went with them.
for folder in "$HOME/.vst3" "$HOME/.local/bin" "$HOME/.local/share/man" "$HOME/.local/share/applications" \
              "$HOME/.local/share/icons" "$demo_dir" "$(dirname "$install_manifest")"; do
    expect_absent "$folder"
done
[ "$(cat "$other_bundle")" = "someone else's plug-in" ] || problem "uninstall touched another plug-in in ~/.lv2"
expect_absent "$install_manifest"
expect_absent "$unchanged_listed"
expect_present "$preset_dir/Echo Plate.bw"
[ "$(cat "$edited_preset")" = "user's dub echo" ] || problem "uninstall removed or changed the user's edited Dub Echo.bw"
[ "$(cat "$user_preset")" = "user's own" ] || problem "uninstall removed or changed the user's own preset"

# The Debian package, as dpkg and apt would see it, through stand-ins that record their calls.
stand_ins="$THROWAWAY_HOME/stand-ins"
mkdir -p "$stand_ins"
printf '#!/bin/sh\n[ -f "%s/installed" ] && printf "install ok installed"\n' "$stand_ins" > "$stand_ins/dpkg-query"
printf '#!/bin/sh\necho "$*" >> "%s/apt-get.calls"\n' "$stand_ins" > "$stand_ins/apt-get"
chmod +x "$stand_ins/dpkg-query" "$stand_ins/apt-get"
uninstall() { PATH="$stand_ins:$PATH" bash "$repo_dir/scripts/uninstall.sh" "$@"; }
# uninstall_says TEXT [ARGUMENTS...]: succeeds when the script's output holds TEXT.
uninstall_says() {
    local text=$1 output
    shift
    output=$(uninstall "$@")
    grep -qF "$text" <<< "$output"
}

uninstall_says "Nothing to uninstall" || problem "uninstall without any install does not say there is nothing to remove"
uninstall_says "not installed" --package || problem "uninstall --package does not say the package is not installed"
expect_absent "$stand_ins/apt-get.calls"

touch "$stand_ins/installed"
uninstall_says "apt remove brackwater" || problem "uninstall does not name the apt command for the installed package"
expect_absent "$stand_ins/apt-get.calls"
if [ "$(id -u)" -eq 0 ]; then
    uninstall --package > /dev/null
    [ "$(cat "$stand_ins/apt-get.calls" 2> /dev/null)" = "remove -y brackwater" ] \
        || problem "uninstall --package as root did not run apt-get remove -y brackwater"
else
    ! uninstall --package 2> /dev/null || problem "uninstall --package succeeded without root"
fi

if [ "$problems" -eq 0 ]; then
    echo "install and uninstall: factory presets written once by the plug-in, files in place, all of it and its folders removed, user presets untouched"
fi
[ "$problems" -eq 0 ]
