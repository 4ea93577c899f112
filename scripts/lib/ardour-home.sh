# Sourced by the scripts that run Ardour 7 headless: a throw-away home (see throwaway-home.sh)
# with Brackwater's VST3 and LV2 bundles installed and scanned, the float WAV export preset in
# place, and an empty Lua scripts folder to put DSP scripts in. Sets ARDOUR_SCRIPTS_DIR.
#   prepare_ardour_home PATH/Brackwater.vst3 PATH/Brackwater.lv2 EXPORT_PRESET_FILE
prepare_ardour_home() {
    local vst3_bundle=$1 lv2_bundle=$2 export_preset=$3
    source "$(dirname "${BASH_SOURCE[0]}")/throwaway-home.sh"
    ARDOUR_SCRIPTS_DIR="$XDG_CONFIG_HOME/ardour7/scripts"
    mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$ARDOUR_SCRIPTS_DIR" "$XDG_CONFIG_HOME/ardour7/export"

    # Timestamps kept: Ardour trusts its scan cache only when it is newer than the module.
    cp -r --preserve=timestamps "$vst3_bundle" "$HOME/.vst3/"
    cp -r --preserve=timestamps "$lv2_bundle" "$HOME/.lv2/"
    cp "$export_preset" "$XDG_CONFIG_HOME/ardour7/export/"

    # Ardour lists a VST3 only once its scanner has described the module in its cache.
    LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$HOME/.vst3/Brackwater.vst3"
}
