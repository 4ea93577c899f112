# Sourced by install-files.sh, uninstall.sh and their test: where a per-user install puts things.
# Nothing here needs root, and nothing lands outside the user's home.

vst3_install_dir="$HOME/.vst3"
lv2_install_dir="$HOME/.lv2"
bin_install_dir="$HOME/.local/bin"
standalone_install_name=brackwater
render_install_name=brackwater-render
install_manifest="${XDG_DATA_HOME:-$HOME/.local/share}/Brackwater/installed-files"

# The folder JUCE's userApplicationDataDirectory names on Linux: an XDG_CONFIG_HOME line in
# ~/.config/user-dirs.dirs that names an existing folder, otherwise ~/.config. (JUCE reads that
# file, not the environment variable.)
juce_application_data_dir() {
    local dirs_file="$HOME/.config/user-dirs.dirs" line value
    if [ -f "$dirs_file" ]; then
        while IFS= read -r line || [ -n "$line" ]; do
            line="${line#"${line%%[![:space:]]*}"}"
            [[ $line == XDG_CONFIG_HOME* ]] || continue
            value="${line#*=}"
            value="${value//\$HOME/$HOME}"
            value="${value#"${value%%[![:space:]]*}"}"
            value="${value%"${value##*[![:space:]]}"}"
            value="${value#\"}"
            value="${value%\"}"
            if [ -d "$value" ]; then
                echo "$value"
                return
            fi
        done < "$dirs_file"
    fi
    echo "$HOME/.config"
}

# The plug-in's default preset folder: application data, then Fernhollow/Brackwater/Presets.
default_preset_dir() {
    echo "$(juce_application_data_dir)/Fernhollow/Brackwater/Presets"
}
