#!/usr/bin/env bash
# The LV2 bundle's description, checked against the LV2 vocabularies by LV2's own validator
# (lv2_validate, packages lv2-dev and sordi): it must report no errors, as Ardour's own LV2
# plug-ins in /usr/lib/lv2 do.
#   check-lv2-description.sh PATH/Brackwater.lv2
set -euo pipefail

bundle=$1

if ! command -v lv2_validate > /dev/null || ! command -v sord_validate > /dev/null; then
    echo "lv2_validate or sord_validate not found (packages lv2-dev and sordi)"
    if [ "${CI:-}" = "true" ]; then exit 1; fi
    exit 77
fi

mapfile -t descriptions < <(find "$bundle" -maxdepth 1 -name '*.ttl' | sort)
[ ${#descriptions[@]} -gt 0 ] || { echo "FAIL: $bundle holds no .ttl files"; exit 1; }

status=0
report=$(lv2_validate "${descriptions[@]}" 2>&1) || status=$?
summary=$(grep -E '^Found [0-9]+ errors? among' <<< "$report" || true)
errors=$(sed -E 's/^Found ([0-9]+) errors?.*/\1/' <<< "$summary")

if [ -z "$summary" ]; then
    echo "FAIL: lv2_validate ended (status $status) without its summary line:"
    echo "$report" | tail -n 20
    exit 1
fi
if [ "$errors" -ne 0 ] || [ "$status" -ne 0 ]; then
    echo "FAIL: lv2_validate on $bundle (status $status):"
    grep -v '^Skipping file' <<< "$report"
    exit 1
fi
echo "lv2_validate: ${#descriptions[@]} files of $(basename "$bundle"), $summary"
