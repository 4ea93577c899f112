#!/usr/bin/env bash
# What the Debian package holds, read from the package made of this build tree and its unpacked
# root (package-build-tree.sh):
# - its name, version (the project's) and architecture;
# - every file where Debian and the hosts look for it, and nothing else;
# - modes and stripped binaries;
# - a dependency on the package of every library the binaries link, and on those JUCE opens;
# - a desktop entry that starts the installed program with the installed icon;
# - programs that run from where the package puts them.
#   check-deb-layout.sh WORK_DIR BUILD_DIR
set -euo pipefail

work_dir=$1
build_dir=$2
root="$work_dir/root"
repo_dir=$(cd "$(dirname "$0")/../.." && pwd)
source "$repo_dir/scripts/lib/throwaway-home.sh"

problems=0
problem() {
    echo "FAIL: $*"
    problems=$((problems + 1))
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build_dir/CMakeCache.txt")
architecture=$(dpkg --print-architecture)
package="$work_dir/brackwater_${version}_${architecture}.deb"
[ -f "$package" ] || { echo "FAIL: expected $package"; exit 1; }

field() { dpkg-deb -f "$package" "$1"; }
[ "$(field Package)" = brackwater ] || problem "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || problem "Version is '$(field Version)', the project is $version"
[ "$(field Architecture)" = "$architecture" ] || problem "Architecture is '$(field Architecture)'"

expected_files=(
    usr/bin/brackwater
    usr/bin/brackwater-render
    usr/lib/lv2/Brackwater.lv2/libBrackwater.so
    usr/lib/lv2/Brackwater.lv2/dsp.ttl
    usr/lib/lv2/Brackwater.lv2/manifest.ttl
    usr/lib/lv2/Brackwater.lv2/presets.ttl
    usr/lib/lv2/Brackwater.lv2/ui.ttl
    usr/lib/vst3/Brackwater.vst3/Contents/x86_64-linux/Brackwater.so
    usr/share/applications/brackwater.desktop
    usr/share/doc/brackwater/changelog.gz
    usr/share/doc/brackwater/copyright
    usr/share/icons/hicolor/scalable/apps/brackwater.svg
    usr/share/man/man1/brackwater-render.1.gz
    usr/share/man/man1/brackwater.1.gz
)
actual_files=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort)

# The README's table of where the package puts things names only what it holds.
mapfile -t readme_paths < <(awk '/^### A third way/ { inside = 1; next } inside && /^#/ { exit } inside && /^\| /' \
    "$repo_dir/README.md" | grep -o '`/usr/[^`]*`' | tr -d '`')
[ ${#readme_paths[@]} -ge 4 ] || problem "the README's package table names only ${#readme_paths[@]} paths"
for path in "${readme_paths[@]}"; do
    [ -e "$root$path" ] || problem "the README says the package installs $path, but it does not"
done
missing=$(comm -23 <(printf '%s\n' "${expected_files[@]}" | sort) <(echo "$actual_files"))
unexpected=$(comm -13 <(printf '%s\n' "${expected_files[@]}" | sort) <(echo "$actual_files"))
[ -z "$missing" ] || problem "missing from the package: $missing"
[ -z "$unexpected" ] || problem "not expected in the package: $unexpected"

mapfile -t binaries < <(cd "$root" && find usr -type f \( -path 'usr/bin/*' -o -name '*.so' \) | sort)
for binary in "${binaries[@]}"; do
    file="$root/$binary"
    mode=$(stat -c %a "$file")
    case "$binary" in
        usr/bin/*) [ "$mode" = 755 ] || problem "$binary has mode $mode, expected 755" ;;
        *) [ "$mode" = 644 ] || problem "$binary has mode $mode, expected 644 (a plug-in is loaded, not run)" ;;
    esac
    if readelf -S --wide "$file" | grep -qE ' \.(symtab|debug_[a-z]+) '; then
        problem "$binary still carries symbols or debugging sections"
    fi
done

# Every library a binary links belongs to a package the package depends on.
depends=$(field Depends)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
depends_on() {
    local entry entries
    IFS=, read -ra entries <<< "$depends"
    for entry in "${entries[@]}"; do
        entry=${entry# }
        [ "${entry%% *}" = "$1" ] && return 0
    done
    return 1
}
for soname in $(for binary in "${binaries[@]}"; do readelf -d "$root/$binary"; done \
                | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort -u); do
    owner=$({ dpkg-query -S "/usr/lib/$multiarch/$soname" "/lib/$multiarch/$soname" 2> /dev/null || true; } \
            | head -n 1 | cut -d: -f1)
    if [ -z "$owner" ]; then
        problem "no installed package provides $soname, which the binaries link"
    elif ! depends_on "$owner"; then
        problem "the binaries link $soname from $owner, but Depends ($depends) does not name it"
    fi
done
for opened in libx11-6 libxext6; do
    depends_on "$opened" || problem "Depends does not name $opened, which JUCE's window code opens"
done

desktop="$root/usr/share/applications/brackwater.desktop"
[ "$(sed -n 's/^Exec=//p' "$desktop")" = brackwater ] || problem "the desktop entry does not start brackwater"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || problem "the desktop entry's icon '$icon' is not installed"

"$root/usr/bin/brackwater-render" --help > /dev/null || problem "the packaged brackwater-render does not run"
listed=$("$root/usr/bin/brackwater-render" --list-params 2>&1) \
    || problem "the packaged brackwater-render cannot list its controls: $listed"

if [ "$problems" -eq 0 ]; then
    echo "package $(basename "$package"): ${#expected_files[@]} files in place, Depends: $depends"
fi
[ "$problems" -eq 0 ]
