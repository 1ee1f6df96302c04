#!/usr/bin/env bash
# Builds the Debian package in build-package/ (its own tree, configured for a system install
# under /usr), checks it with lintian, desktop-file-validate and appstreamcli, then unpacks it
# into a throw-away root and imports a bank statement with the unpacked keskaro-import under a
# throw-away HOME: the data folder must be laid under $XDG_DATA_HOME/Keskaro and receive the
# import.
#
#   scripts/package-check.sh        (PACKAGE_BUILD_DIR chooses the build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
install_packages "${RUN_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"

build="${PACKAGE_BUILD_DIR:-build-package}"
# The compiler options of ./test.sh, so that ccache gives back what the suite's build compiled.
werror=OFF
case "${CI:-false}" in false | 0 | "") ;; *) werror=ON ;; esac
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="$BUILD_TYPE" -DKESKARO_WERROR="$werror" \
    -DKESKARO_SYSTEM_INSTALL=ON -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target package
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
package="$(realpath "$build/keskaro_${version}_$(dpkg --print-architecture).deb")"
[ -f "$package" ] || { echo "FAIL: $package n'a pas été construit" >&2; exit 1; }
echo "Paquet : $package"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

echo "-- lintian"
# An error or a warning fails; the notes left are listed in the README.
lintian --fail-on error,warning "$package" || fail "lintian"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
root="$work/root"
dpkg-deb -x "$package" "$root"

echo "-- desktop-file-validate"
for entry in "$root"/usr/share/applications/*.desktop; do
    desktop-file-validate "$entry" || fail "$(basename "$entry")"
    grep -qx "Icon=$(basename "$entry" .desktop)" "$entry" || fail "$(basename "$entry"): Icon"
    [ -f "$root/usr/share/icons/hicolor/scalable/apps/$(basename "$entry" .desktop).svg" ] ||
        fail "$(basename "$entry"): no icon in the theme"
done

echo "-- appstreamcli validate"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml || fail "metainfo"

echo "-- help page"
scripts/check-help-page.sh "$root/usr/share/keskaro/Aide/Aide.htm" || fail "help page"

echo "-- manual pages"
for page in "$root"/usr/share/man/man1/*.1.gz "$root"/usr/share/man/fr/man1/*.1.gz; do
    warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || fail "$page: $warnings"
    lexgrog "$page" >/dev/null || fail "$page: no NAME section that whatis can read"
    zcat "$page" | head -n1 | grep -qF "\"Keskaro $version\"" || fail "$page: not version $version"
done

echo "-- version"
zcat "$root/usr/share/doc/keskaro/changelog.gz" | head -n1 | grep -qF "keskaro ($version)" ||
    fail "the changelog's top entry is not version $version"
grep -qF "<release version=\"$version\"" "$root"/usr/share/metainfo/*.metainfo.xml ||
    fail "the metainfo has no release $version"

echo "-- import with the unpacked keskaro-import"
export HOME="$work/home"
export XDG_DATA_HOME="$work/xdg"
mkdir -p "$HOME"
data="$XDG_DATA_HOME/Keskaro/Data"
"$root/usr/bin/keskaro-import" tests/releves/ofx2_xml.ofx --compte Courant --appliquer ||
    fail "the import failed"
[ -f "$data/Compte/Courant.DB" ] || fail "no data folder under $XDG_DATA_HOME/Keskaro"
[ "$(stat -c %a "$data")" = 700 ] || fail "the data folder is not the user's alone"
[ ! -e "$root/usr/lib/keskaro/Data" ] || fail "data was written beside the programs"
count="$(sqlite3 "$data/Compte/Courant.DB" 'SELECT COUNT(*) FROM Operations')"
[ "$count" -gt 0 ] || fail "the import did not land in $data ($count operations)"
echo "$count opérations importées dans $data"

[ $failures -eq 0 ] || { echo "Le paquet a échoué à $failures vérification(s)." >&2; exit 1; }
echo "Le paquet a passé toutes les vérifications."
