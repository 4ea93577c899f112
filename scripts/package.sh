#!/usr/bin/env bash
# Builds the release (as scripts/install.sh does, in ./build-release) and makes a Debian package
# of it that installs system-wide: what the build's install rules put under the prefix /usr
# (Brackwater.vst3 in /usr/lib/vst3, Brackwater.lv2 in /usr/lib/lv2, the standalone program as
# /usr/bin/brackwater with a desktop entry and an icon, /usr/bin/brackwater-render and both
# manual pages), staged with cmake --install, and the copyright file and the changelog. The
# dependencies are read from what the binaries link. lintian then checks the package, which
# must pass without errors or warnings.
#   scripts/package.sh [--output DIR]
#   scripts/package.sh --from-build BUILD_DIR [--output DIR]   packages an existing build as it is
# The package lands in DIR (the checkout by default) as brackwater_VERSION_ARCH.deb.
set -euo pipefail
shopt -s inherit_errexit

repo_dir=$(cd "$(dirname "$0")/.." && pwd)
debian_dir="$repo_dir/scripts/debian"
source "$repo_dir/scripts/lib/packages.sh"

usage() {
    echo "usage: scripts/package.sh [--from-build BUILD_DIR] [--output DIR]" >&2
    exit 2
}

build_dir=
output_dir=$repo_dir
while [ $# -gt 0 ]; do
    case "$1" in
        --from-build) [ $# -ge 2 ] || usage; build_dir=$2; shift 2 ;;
        --output) [ $# -ge 2 ] || usage; output_dir=$2; shift 2 ;;
        *) echo "package: unknown argument '$1'" >&2; usage ;;
    esac
done

fail() {
    echo "package: $*" >&2
    exit 1
}

if [ -z "$build_dir" ]; then
    install_missing_packages "${build_packages[@]}" "${package_packages[@]}"
    "$repo_dir/scripts/build.sh" build-release -DCMAKE_BUILD_TYPE=Release \
        -- Brackwater_VST3 Brackwater_LV2 Brackwater_Standalone brackwater-render
    build_dir="$repo_dir/build-release"
else
    install_missing_packages "${package_packages[@]}"
fi
[ -f "$build_dir/CMakeCache.txt" ] || fail "$build_dir is not a build tree (no CMakeCache.txt)"
build_dir=$(cd "$build_dir" && pwd)
mkdir -p "$output_dir"
output_dir=$(cd "$output_dir" && pwd)

# Libraries that JUCE's window code opens at run time (dlopen), so no linker records them and
# dpkg-shlibdeps cannot see them: it needs the first two, and uses the others where present.
opened_libraries_needed=(libX11.so.6 libXext.so.6)
opened_libraries_recommended=(libXcursor.so.1 libXinerama.so.1 libXrandr.so.2 libXrender.so.1)

project_version() {
    sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build_dir/CMakeCache.txt"
}

changelog_version() {
    sed -n '1s/^brackwater (\([^)]*\)).*/\1/p' "$debian_dir/changelog"
}

# The package's dependency on the library that provides SONAME, as that library's shlibs file
# states it (the same entry dpkg-shlibdeps would use for a library the binaries link).
dependency_for_soname() {
    local soname=$1 path package shlibs
    path="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/$soname"
    package=$(dpkg-query -S "$path" 2> /dev/null | cut -d: -f1-2 | head -n 1) || true
    [ -n "$package" ] || fail "no installed package provides $path, so the package cannot name its dependency on it"
    shlibs="/var/lib/dpkg/info/$package.shlibs"
    [ -f "$shlibs" ] || fail "$package has no shlibs file ($shlibs)"
    awk -v name="${soname%%.so.*}" -v version="${soname##*.so.}" \
        '$1 == name && $2 == version { $1 = ""; $2 = ""; sub(/^ +/, ""); print; exit }' "$shlibs"
}

joined_dependencies() {
    local soname dependencies=()
    for soname in "$@"; do
        dependencies+=("$(dependency_for_soname "$soname")")
    done
    local IFS=,
    echo "${dependencies[*]}" | sed 's/,/, /g'
}

version=$(project_version)
[ -n "$version" ] || fail "no project version in $build_dir/CMakeCache.txt"
[ "$(changelog_version)" = "$version" ] \
    || fail "scripts/debian/changelog starts with version $(changelog_version), but the project is $version: add an entry"
architecture=$(dpkg --print-architecture)
package_file="$output_dir/brackwater_${version}_${architecture}.deb"

work=$(mktemp -d /tmp/brackwater-package-XXXXXX)
trap 'rm -rf "$work"' EXIT
root="$work/root"

echo "Packaging Brackwater $version from $build_dir"
# Everything the build's install rules put under /usr, then what only a Debian package carries.
DESTDIR="$root" cmake --install "$build_dir" --prefix /usr > /dev/null \
    || fail "cmake --install of $build_dir failed; build its Brackwater_VST3, Brackwater_LV2, Brackwater_Standalone and brackwater-render first"
for page in "$root"/usr/share/man/man1/*.1; do
    gzip -9n "$page"
done
install -D -m 0644 "$debian_dir/copyright" "$root/usr/share/doc/brackwater/copyright"
gzip -9nc "$debian_dir/changelog" > "$root/usr/share/doc/brackwater/changelog.gz"

# Debian's ownership and modes throughout: folders 755, files 644, programs 755; a plug-in's
# shared object is loaded, not run, so it is not executable. Debugging symbols stay out.
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f ! -path "$root/usr/bin/*" -exec chmod 0644 {} +
mapfile -t shared_objects < <(find "$root/usr/lib" -type f -name '*.so')
strip --remove-section=.comment --remove-section=.note --strip-unneeded "${shared_objects[@]}"
strip --remove-section=.comment --remove-section=.note "$root/usr/bin/brackwater" "$root/usr/bin/brackwater-render"

# dpkg-shlibdeps reads the package's name from debian/control, and finds the package's root by
# the DEBIAN folder above the binaries it scans.
mkdir -p "$work/debian" "$root/DEBIAN"
printf 'Source: brackwater\n\nPackage: brackwater\nArchitecture: any\n' > "$work/debian/control"
linked=$(cd "$work" && dpkg-shlibdeps -O \
             "${shared_objects[@]}" "$root/usr/bin/brackwater" "$root/usr/bin/brackwater-render" \
         | sed -n 's/^shlibs:Depends=//p')
[ -n "$linked" ] || fail "dpkg-shlibdeps found no dependencies"
depends="$linked, $(joined_dependencies "${opened_libraries_needed[@]}")"
recommends=$(joined_dependencies "${opened_libraries_recommended[@]}")

(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/md5sums"
installed_size=$(du -sk --apparent-size "$root/usr" | cut -f1)
sed -e "s|@VERSION@|$version|" -e "s|@ARCHITECTURE@|$architecture|" \
    -e "s|@INSTALLED_SIZE@|$installed_size|" -e "s|@DEPENDS@|$depends|" -e "s|@RECOMMENDS@|$recommends|" \
    "$debian_dir/control.in" > "$root/DEBIAN/control"

dpkg-deb --root-owner-group -Zxz --build "$root" "$package_file" > /dev/null
echo "Built $package_file"
echo "  Depends: $depends"
echo "  Recommends: $recommends"

echo "Checking it with lintian:"
if ! lintian --fail-on error,warning "$package_file"; then
    fail "lintian reports errors or warnings on $package_file"
fi
echo "lintian: no errors, no warnings"
echo "Install it with: apt install $package_file"
