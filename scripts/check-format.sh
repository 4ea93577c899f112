#!/usr/bin/env bash
# Checks that our own C++ follows .clang-format; names every file that does not and says how
# to fix it. JUCE's sources and generated code are not ours and are not checked.
#   scripts/check-format.sh
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
unformatted=()
for file in "${sources[@]}"; do
    if ! clang-format --dry-run --Werror "$file" > /dev/null 2>&1; then
        unformatted+=("$file")
    fi
done

if [ ${#unformatted[@]} -gt 0 ]; then
    echo "check-format: ${#unformatted[@]} of ${#sources[@]} files differ from .clang-format:"
    printf '  %s\n' "${unformatted[@]}"
    echo "check-format: run  clang-format -i FILE...  on them"
    exit 1
fi
echo "check-format: all ${#sources[@]} files follow .clang-format"
