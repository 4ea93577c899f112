#!/usr/bin/env bash
# Runs every command of README.md's renderer examples exactly as written, as a new user would
# after installing: in a throw-away home where scripts/install-files.sh has installed the build,
# with ~/.local/bin on the PATH, on generated guitar.wav (mono) and vocal.wav (stereo). A command
# that fails, or a README without the example block, fails the test, so the manual and the tool
# cannot drift apart.
#   check-readme-examples.sh BUILD_DIR
set -euo pipefail

build_dir=$(cd "$1" && pwd)
repo_dir=$(cd "$(dirname "$0")/../.." && pwd)

if ! command -v sox > /dev/null; then
    echo "sox not found (package sox)"
    if [ "${CI:-}" = "true" ]; then exit 1; fi
    exit 77
fi

source "$repo_dir/scripts/lib/throwaway-home.sh"

"$repo_dir/scripts/install-files.sh" "$build_dir" > "$THROWAWAY_HOME/install.log"
export PATH="$HOME/.local/bin:$PATH"

# The block of shell commands that follows the marker comment naming this test.
examples=$(awk '
    /check-readme-examples.sh/ { marked = 1 }
    marked && /^```sh$/ { inside = 1; next }
    inside && /^```$/ { exit }
    inside { print }
' "$repo_dir/README.md")

if [ -z "$examples" ]; then
    echo "FAIL: README.md has no renderer example block after the marker naming this test"
    exit 1
fi

work_dir="$THROWAWAY_HOME/music"
mkdir -p "$work_dir"
cd "$work_dir"
sox -n -r 48000 -b 24 -c 1 guitar.wav synth 0.3 pluck E3 fade 0.002 0.3 0.05 gain -6 pad 0 1.2
sox -n -r 44100 -b 16 -c 2 vocal.wav synth 0.8 sine 220-330 fade 0.05 0.8 0.2 gain -9 pad 0 0.6

# One command per line, continuation lines joined, comments and blank lines left out.
commands=()
current=""
while IFS= read -r line; do
    case "$line" in
        "#"* | "") continue ;;
    esac
    if [[ $line == *\\ ]]; then
        current+="${line%\\} "
        continue
    fi
    commands+=("$current$line")
    current=""
done <<< "$examples"

# What is wrong with a command's result, or nothing: a listing must list something, a render
# must name the file it wrote, and that file must be there.
# A render through a pipe says it wrote standard output; the file the pipe ends in (the
# command's last word) is what must be there.
problem_with() {
    local command=$1 output=$2 written file
    if [[ $command == *--list-* ]]; then
        [ -n "$output" ] || echo "it printed nothing"
        return
    fi
    written=$(sed -n 's/^wrote \(.*\): .*/\1/p' <<< "$output" | sed "s|^standard output\$|${command##* }|")
    if [ -z "$written" ]; then
        echo "it named no file it wrote"
        return
    fi
    while IFS= read -r file; do
        [ -s "$file" ] || echo "it said it wrote $file, which is not there"
    done <<< "$written"
}

problems=0
for command in "${commands[@]}"; do
    problem=""
    output=$(bash -o pipefail -c "$command" 2>&1) || problem="exit status $?"
    [ -n "$problem" ] || problem=$(problem_with "$command" "$output")
    if [ -n "$problem" ]; then
        echo "FAIL: $command: $problem"
        echo "$output" | sed 's/^/    /'
        problems=$((problems + 1))
    else
        echo "ok: $command"
    fi
done

echo "README examples: ${#commands[@]} commands, $problems failed"
[ "$problems" -eq 0 ]
