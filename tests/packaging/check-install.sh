#!/usr/bin/env bash
# The per-user install and uninstall, in a throw-away home whose ~/.config/user-dirs.dirs moves
# the configuration folder elsewhere (as JUCE honours it):
# - the plug-in itself, loaded once by brackwater-render, creates its default preset folder
#   exactly where the install puts the factory presets;
# - install puts the bundles and programs in place and adds the factory presets, but never
#   replaces a preset file the user already has, also when run a second time;
# - uninstall removes what install put there and leaves the user's own and edited presets.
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
preset_dir=$(default_preset_dir)
[ "$preset_dir" = "$HOME/moved-config/Fernhollow/Brackwater/Presets" ] \
    || problem "the preset folder resolves to $preset_dir, not into the moved configuration folder"

render="$build_dir/tools/brackwater-render"
vst3_bundle=("$build_dir"/Brackwater_artefacts/*/VST3/Brackwater.vst3)
"$render" --plugin "${vst3_bundle[0]}" --list-params > /dev/null
[ -d "$preset_dir" ] || problem "the plug-in did not create its preset folder where install puts presets ($preset_dir)"

# What the user has before installing: their own preset, and one named like a factory preset.
user_preset="$preset_dir/My Own.bw"
same_name_preset="$preset_dir/Dub Echo.bw"
echo "user's own" > "$user_preset"
echo "user's dub echo" > "$same_name_preset"

bash "$repo_dir/scripts/install-files.sh" "$build_dir" > /dev/null

expect_present "$HOME/.vst3/Brackwater.vst3/Contents/x86_64-linux/Brackwater.so"
expect_present "$HOME/.lv2/Brackwater.lv2/manifest.ttl"
[ -x "$HOME/.local/bin/brackwater" ] || problem "the standalone program is not installed as ~/.local/bin/brackwater"
[ -x "$HOME/.local/bin/brackwater-render" ] || problem "brackwater-render is not installed in ~/.local/bin"
for preset in "$repo_dir"/presets/*.bw; do
    expect_present "$preset_dir/$(basename "$preset")"
done
[ "$(cat "$same_name_preset")" = "user's dub echo" ] || problem "install replaced the user's Dub Echo.bw"

# An installed factory preset that the user edits is theirs from then on.
edited_preset="$preset_dir/Tape Slapback.bw"
echo "<!-- tweaked -->" >> "$edited_preset"
edited_content=$(cat "$edited_preset")
bash "$repo_dir/scripts/install-files.sh" "$build_dir" > /dev/null
[ "$(cat "$edited_preset")" = "$edited_content" ] || problem "a second install replaced an edited preset"

bash "$repo_dir/scripts/uninstall.sh" > /dev/null

expect_absent "$HOME/.vst3/Brackwater.vst3"
expect_absent "$HOME/.lv2/Brackwater.lv2"
expect_absent "$HOME/.local/bin/brackwater"
expect_absent "$HOME/.local/bin/brackwater-render"
expect_absent "$install_manifest"
expect_absent "$preset_dir/Ambient Wash.bw"
for kept in "$user_preset" "$same_name_preset" "$edited_preset"; do
    expect_present "$kept"
done
[ "$(cat "$same_name_preset")" = "user's dub echo" ] || problem "uninstall changed the user's Dub Echo.bw"

if [ "$problems" -eq 0 ]; then
    echo "install and uninstall: files in place, user presets untouched"
fi
[ "$problems" -eq 0 ]
