#!/usr/bin/env bash
# Corrects the Turtle files that JUCE 7.0.5 writes into Brackwater.lv2, where they break LV2's
# own vocabularies (lv2_validate reports each of these):
# - manifest.ttl: a "Default" preset whose state uses a Program property that no vocabulary
#   defines; the plug-in has a single program, so the preset changes nothing and is dropped;
# - dsp.ttl: lv2:portProperty on parameters, a property only ports may have; the plug-in is
#   described with doap properties but not typed as a doap:Project;
# - ui.ttl: ui:noUserResize (a feature) listed as extension data, and the options interface
#   (extension data) listed as an optional feature.
# The build runs it on the bundle right after JUCE has written the description.
#   correct-lv2-description.sh PATH/Brackwater.lv2
set -euo pipefail

bundle=$1

# Applies one sed program to one file of the bundle. A program that changes nothing means JUCE
# wrote something other than what these corrections know, so the build stops here rather than
# ship a description nobody has checked.
correct() {
    local file=$1 what=$2 program=$3 corrected
    corrected=$(mktemp "$bundle/.$file.XXXXXX")
    sed -E "$program" "$bundle/$file" > "$corrected" || { rm -f "$corrected"; exit 1; }
    if cmp -s "$corrected" "$bundle/$file"; then
        rm -f "$corrected"
        echo "correct-lv2-description: $bundle/$file has no $what to correct; expected the file as JUCE writes it" >&2
        exit 1
    fi
    chmod --reference="$bundle/$file" "$corrected"
    mv "$corrected" "$bundle/$file"
}

# Each preset is a paragraph of its own, from its subject line to the blank line after it.
correct manifest.ttl "program preset" \
    '/^<[^>]*preset[0-9]+>$/,/^$/d'

# Parameter subjects start at the left margin with "plug:"; ports are nested two tabs deep.
correct dsp.ttl "parameter port property" \
    '/^plug:/,/ \.$/ { /^\tlv2:portProperty /d }'

correct dsp.ttl "plug-in type" \
    's/^\ta lv2:Plugin ;$/\ta lv2:Plugin , doap:Project ;/'

correct ui.ttl "ui:noUserResize in the extension data" \
    '/^\tlv2:extensionData$/,/;$/ { /^\t\tui:noUserResize ,$/d }'

correct ui.ttl "options interface among the optional features" \
    '/^\tlv2:optionalFeature$/,/;$/ { /^\t\topts:interface ,$/d }'
