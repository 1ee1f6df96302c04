#!/usr/bin/env bash
# scripts/register-launchers.sh against a temporary HOME: the menu gets the launchers of the
# installed programs by absolute path, with their icons from the theme; a second registration
# replaces its own entries only.
#
#   launchers.sh <build folder>
set -uo pipefail

build="$1"
register="$(dirname "$0")/../../scripts/register-launchers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
key() { sed -n "s/^$2=//p" "$1"; } # file, key -> value

for folder in "$work/Un dossier" "$work/autre"; do
    cmake --install "$build" --prefix "$folder" >/dev/null || { echo "install failed"; exit 1; }
done
export HOME="$work/home"
unset XDG_DATA_HOME
menu="$HOME/.local/share/applications"

# First registration, into ~/.local/share/applications.
"$register" "$work/Un dossier" || fail "first registration failed"
for name in keskaro zorvane; do
    entry="$menu/$name.desktop"
    [ -f "$entry" ] || { fail "$entry missing"; continue; }
    program="$work/Un dossier/${name^}"
    [ "$(key "$entry" Exec)" = "\"$program\"" ] || fail "$name: Exec is '$(key "$entry" Exec)'"
    [ -x "$program" ] || fail "$program is not an installed program"
    [ "$(key "$entry" Icon)" = "$name" ] || fail "$name: Icon is '$(key "$entry" Icon)'"
    for icon in scalable/apps/$name.svg 48x48/apps/$name.png 256x256/apps/$name.png; do
        cmp -s "$HOME/.local/share/icons/hicolor/$icon" "$work/Un dossier/share/icons/hicolor/$icon" ||
            fail "icon $icon not in the user's theme"
    done
    [ "$(key "$entry" X-Keskaro-Installer)" = true ] || fail "$name: no installer mark"
    # The installed launcher itself stays as it was.
    ! grep -q X-Keskaro-Installer "$work/Un dossier/$name.desktop" ||
        fail "the installed $name.desktop was changed"
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$entry" || fail "$name.desktop is not a valid desktop entry"
    fi
done

# Files that are not ours: another program's entry, a link (even to a marked entry), an
# entry of ours under an old name, and (in a second folder) a user's own keskaro.desktop.
printf '[Desktop Entry]\nType=Application\nName=Autre\nExec=autre\n' >"$menu/autre.desktop"
cp "$menu/autre.desktop" "$work/autre.expected"
cp "$menu/keskaro.desktop" "$work/ailleurs.desktop"
ln -s "$work/ailleurs.desktop" "$menu/lien.desktop"
cp "$menu/zorvane.desktop" "$menu/ancien-zorvane.desktop"

# Registering another install replaces our entries, and only them.
"$register" "$work/autre" || fail "second registration failed"
[ "$(key "$menu/keskaro.desktop" Exec)" = "\"$work/autre/Keskaro\"" ] ||
    fail "keskaro.desktop still starts '$(key "$menu/keskaro.desktop" Exec)'"
[ "$(key "$menu/zorvane.desktop" Exec)" = "\"$work/autre/Zorvane\"" ] || fail "zorvane.desktop"
[ ! -e "$menu/ancien-zorvane.desktop" ] || fail "an earlier entry of ours was kept"
cmp -s "$menu/autre.desktop" "$work/autre.expected" || fail "another program's entry changed"
[ -L "$menu/lien.desktop" ] || fail "a link was removed"
[ -z "$(find "$menu" -name '.*')" ] || fail "a temporary file was left: $(ls -A "$menu")"

# XDG_DATA_HOME chooses the folder; an entry there that is not ours is never replaced.
export XDG_DATA_HOME="$work/data"
mkdir -p "$XDG_DATA_HOME/applications"
printf '[Desktop Entry]\nType=Application\nName=Mon Keskaro\nExec=/opt/k\n' \
    >"$XDG_DATA_HOME/applications/keskaro.desktop"
cp "$XDG_DATA_HOME/applications/keskaro.desktop" "$work/mine.expected"
"$register" "$work/autre" 2>"$work/stderr" || fail "registration beside a user's entry failed"
cmp -s "$XDG_DATA_HOME/applications/keskaro.desktop" "$work/mine.expected" ||
    fail "the user's own keskaro.desktop was replaced"
grep -q "keskaro.desktop" "$work/stderr" || fail "the user was not told why keskaro was skipped"
[ "$(key "$XDG_DATA_HOME/applications/zorvane.desktop" Exec)" = "\"$work/autre/Zorvane\"" ] ||
    fail "zorvane.desktop missing under XDG_DATA_HOME"
[ -f "$XDG_DATA_HOME/icons/hicolor/scalable/apps/zorvane.svg" ] ||
    fail "the icons are not under XDG_DATA_HOME"

# A folder without the launchers is refused and writes nothing.
mkdir -p "$work/vide"
rm -rf "$XDG_DATA_HOME/applications"
if "$register" "$work/vide" 2>/dev/null; then fail "a folder without launchers was accepted"; fi
[ -z "$(ls -A "$XDG_DATA_HOME/applications" 2>/dev/null)" ] || fail "a refused folder wrote entries"

[ $failures -eq 0 ] && echo "PASS" || exit 1
