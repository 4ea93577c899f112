# Sourced by install-files.sh, uninstall.sh, render-demo.sh and their tests: where a per-user
# install puts things. Nothing here needs root, and nothing lands outside the user's home.
# The build's install rules (CMakeLists.txt) say what goes where under a prefix; a per-user
# install takes ~/.local as the prefix and moves the two plug-in bundles to the folders hosts
# search in a home.

user_prefix="$HOME/.local"
vst3_install_dir="$HOME/.vst3"
lv2_install_dir="$HOME/.lv2"
bin_install_dir="$user_prefix/bin"
standalone_install_name=brackwater
render_install_name=brackwater-render
install_manifest="${XDG_DATA_HOME:-$HOME/.local/share}/Brackwater/installed-files"
demo_dir="$HOME/brackwater-demo"

# The folder a cached setting of a build tree names, relative to the prefix:
#   build_setting BUILD_DIR BRACKWATER_INSTALL_VST3DIR
build_setting() {
    sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

# Prints, one a line, the folders mkdir -p would create for FOLDER: those missing, outermost
# first, up to (not including) the home folder.
folders_missing_for() {
    local folder=$1 missing=()
    while [ "$folder" != "$HOME" ] && [ "$folder" != / ] && [ ! -e "$folder" ]; do
        missing=("$folder" ${missing[@]+"${missing[@]}"})
        folder=$(dirname "$folder")
    done
    [ ${#missing[@]} -eq 0 ] || printf '%s\n' "${missing[@]}"
}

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

# The plug-in's default preset folder: Fernhollow/Brackwater/Presets in $XDG_CONFIG_HOME when
# that is an absolute path, else in application data; a folder that earlier versions made in
# application data, whatever XDG_CONFIG_HOME said, stays in use while the other does not exist.
default_preset_dir() {
    local subfolder=Fernhollow/Brackwater/Presets config_dir
    config_dir=$(juce_application_data_dir)
    local earlier="$config_dir/$subfolder"
    [[ ${XDG_CONFIG_HOME:-} == /* ]] && config_dir=$XDG_CONFIG_HOME
    if [ ! -e "$config_dir/$subfolder" ] && [ -d "$earlier" ]; then
        echo "$earlier"
    else
        echo "$config_dir/$subfolder"
    fi
}
