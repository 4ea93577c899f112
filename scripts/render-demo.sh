#!/usr/bin/env bash
# The main job: synthesises a short plucked phrase at 100 BPM (staccato notes a dotted quarter
# apart, so that the repeats fall between them), renders it with the installed brackwater-render
# and the "Dub Echo" factory preset (synced to the phrase's tempo), on until its repeats have died
# away, and draws the input and output waveforms one above the other. With a per-user install,
# what it writes joins the install's manifest, so that scripts/uninstall.sh removes it too.
#   scripts/render-demo.sh [OUTPUT_FOLDER]          (default ~/brackwater-demo)
set -euo pipefail

repo_dir=$(cd "$(dirname "$0")/.." && pwd)
source "$repo_dir/scripts/lib/install-layout.sh"

out_dir=${1:-$demo_dir}
render="$bin_install_dir/$render_install_name"
preset="$repo_dir/presets/Dub Echo.bw"
tempo=100
notes=(A3 C4 E4 G4 A4)
note_seconds=0.2
rest_seconds=0.7   # a note every dotted quarter (0.9 s); Dub Echo repeats every quarter (0.6 s)

if [ ! -x "$render" ]; then
    echo "render-demo: $render is not installed; run scripts/install.sh first" >&2
    exit 1
fi

demo_entries=()
while IFS= read -r folder; do
    demo_entries+=("folder"$'\t'"$folder")
done < <(folders_missing_for "$out_dir")
mkdir -p "$out_dir"
phrase="$out_dir/phrase.wav"
rendered="$out_dir/phrase-dub-echo.wav"
picture="$out_dir/phrase-dub-echo.png"

note_dir=$(mktemp -d)
trap 'rm -rf "$note_dir"' EXIT
for i in "${!notes[@]}"; do
    sox -n -r 48000 -b 24 -c 2 "$note_dir/$(printf '%02d' "$i").wav" \
        synth "$note_seconds" pluck "${notes[$i]}" fade 0.002 "$note_seconds" 0.05 gain -9 \
        pad 0 "$rest_seconds"
done
sox "$note_dir"/*.wav "$phrase"

"$render" --preset "$preset" --bpm "$tempo" --plot "$picture" "$phrase" "$rendered"

if [ -f "$install_manifest" ]; then
    for written in "$phrase" "$rendered" "$picture"; do
        demo_entries+=("demo"$'\t'"$written")
    done
    printf '%s\n' "${demo_entries[@]}" >> "$install_manifest"
fi

echo
echo "Brackwater's main job is done:"
echo "  the phrase it played:  $phrase"
echo "  through Dub Echo:      $rendered"
echo "  both as waveforms:     $picture"
