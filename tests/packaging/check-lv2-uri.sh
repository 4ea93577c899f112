#!/usr/bin/env bash
# The LV2 bundle must publish the plug-in under an absolute URI: a relative one (such as
# <Brackwater>) is resolved by hosts against the bundle's own path, so no host can find the
# plug-in again by its URI. Checks the bundle's Turtle files, then asks lilv, the library most
# LV2 hosts use, what it finds in the bundle: the plug-in's class (a delay), its maker (with no
# empty e-mail or homepage, which would resolve to the bundle's own file) and its presets ("Init"
# and every factory preset in FACTORY_PRESET_DIR).
#   check-lv2-uri.sh PATH/Brackwater.lv2 EXPECTED_URI FACTORY_PRESET_DIR
set -euo pipefail

bundle=$1
expected_uri=$2
factory_preset_dir=$3
problems=0

problem() {
    echo "FAIL: $*"
    problems=$((problems + 1))
}

is_absolute_uri() {
    [[ $1 =~ ^[A-Za-z][A-Za-z0-9+.-]*: ]]
}

for file in manifest.ttl dsp.ttl; do
    [ -f "$bundle/$file" ] || problem "$bundle has no $file"
done
[ "$problems" -eq 0 ] || exit 1

# The subject of every "a lv2:Plugin" statement: the IRI on the line before it.
mapfile -t plugin_uris < <(awk '/^[[:space:]]*a lv2:Plugin/ { print previous } { previous = $0 }' "$bundle/manifest.ttl" \
                           | sed -n 's/^[[:space:]]*<\([^>]*\)>.*/\1/p')

if [ "${#plugin_uris[@]}" -ne 1 ]; then
    problem "manifest.ttl declares ${#plugin_uris[@]} plug-ins, expected one"
fi
for uri in "${plugin_uris[@]}"; do
    is_absolute_uri "$uri" || problem "the plug-in's URI <$uri> is relative"
    [ "$uri" = "$expected_uri" ] || problem "the plug-in's URI is <$uri>, expected <$expected_uri>"
done

# Every other subject in the manifest (the UI, the presets) hangs off the plug-in's URI.
while read -r subject; do
    is_absolute_uri "$subject" || problem "manifest.ttl has the relative subject <$subject>"
done < <(sed -n 's/^<\([^>]*\)>[[:space:]]*$/\1/p' "$bundle/manifest.ttl")

# dsp.ttl names the parameters with a prefix made from the plug-in's URI.
plug_prefix=$(sed -n 's/^@prefix plug:[[:space:]]*<\([^>]*\)>.*/\1/p' "$bundle/dsp.ttl")
[ "$plug_prefix" = "$expected_uri:" ] || problem "dsp.ttl's parameter prefix is <$plug_prefix>, expected <$expected_uri:>"

if command -v lv2ls > /dev/null; then
    bundle_parent=$(cd "$(dirname "$bundle")" && pwd)
    found=$(LV2_PATH="$bundle_parent" lv2ls)
    [ "$found" = "$expected_uri" ] || problem "lilv finds '$found' in the bundle, expected $expected_uri"
    # LV2's own vocabularies, where the plug-in classes are named, come from the system's path.
    info=$(LV2_PATH="$bundle_parent:/usr/lib/lv2" lv2info "$expected_uri") || problem "lilv cannot describe $expected_uri"
    grep -Eq '^[[:space:]]*Class:[[:space:]]+Delay Plugin$' <<< "$info" || problem "lv2info does not show the class Delay Plugin"
    grep -Eq '^[[:space:]]*Author:[[:space:]]+Lumivane$' <<< "$info" || problem "lv2info does not show the maker Lumivane"
    if grep -E '^[[:space:]]*Author (Email|Homepage):' <<< "$info" | grep -q 'file:'; then
        problem "lv2info shows a maker's e-mail or homepage that resolves to a file"
    fi
    expected_presets=$( (echo Init; find "$factory_preset_dir" -maxdepth 1 -name '*.bw' -printf '%f\n' | sed 's/\.bw$//') | sort)
    shown_presets=$(sed -n '/^[[:space:]]*Presets:/,/^[[:space:]]*Port 0:/p' <<< "$info" | sed '1d;$d' \
                    | sed 's/^[[:space:]]*//' | grep -v '^$' | sort)
    [ "$shown_presets" = "$expected_presets" ] || problem "lv2info shows the presets [$(echo $shown_presets)], expected [$(echo $expected_presets)]"
elif [ "${CI:-}" = "true" ]; then
    problem "lv2ls is missing (package lilv-utils)"
else
    echo "note: lv2ls not installed (package lilv-utils); checked the Turtle files only"
fi

if [ "$problems" -eq 0 ]; then
    echo "LV2 bundle publishes $expected_uri"
fi
[ "$problems" -eq 0 ]
