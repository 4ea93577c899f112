# Sourced by the test scripts: points HOME and the XDG folders at a fresh temporary folder, so
# nothing a test installs, scans or saves can touch the real user's files. The folder is removed
# when the sourcing script exits. Sets THROWAWAY_HOME.

THROWAWAY_HOME=$(mktemp -d /tmp/brackwater-home-XXXXXX)
trap 'rm -rf "$THROWAWAY_HOME"' EXIT

export HOME="$THROWAWAY_HOME"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_STATE_HOME="$HOME/.local/state"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
