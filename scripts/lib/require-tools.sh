# Sourced by test scripts: require_tools "PACKAGES" TOOL... ends the script when a tool is
# missing, with CTest's skip status (77), or as a failure on CI, where every tool must be there.

require_tools() {
    local packages=$1 tool
    shift
    for tool in "$@"; do
        if ! command -v "$tool" > /dev/null; then
            echo "$tool not found (packages $packages)"
            if [ "${CI:-}" = "true" ]; then exit 1; fi
            exit 77
        fi
    done
}
