#!/usr/bin/env bash
# Lists Keskaro and Zorvane in the user's desktop menu: copies the launchers of an
# installed program folder (which start its programs by absolute path) into
# ${XDG_DATA_HOME:-~/.local/share}/applications, and their icons (Icon=keskaro, from the
# icon theme, as the package's launchers name them) from the folder's share/icons/hicolor into
# ${XDG_DATA_HOME:-~/.local/share}/icons/hicolor.
#
#   scripts/register-launchers.sh <program folder>
#
# The copies carry the key X-Keskaro-Installer. Every earlier entry with that key is
# replaced, whatever its name or the folder it started; any other file is left alone,
# even one with a launcher's name.
set -euo pipefail

[ $# -eq 1 ] || { echo "usage : $0 <dossier du programme>" >&2; exit 2; }
folder="$1"
applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
icons="${XDG_DATA_HOME:-$HOME/.local/share}/icons/hicolor"
marker="X-Keskaro-Installer"
launchers=(keskaro.desktop zorvane.desktop)

for launcher in "${launchers[@]}"; do
    [ -f "$folder/$launcher" ] || { echo "$folder/$launcher manque." >&2; exit 1; }
done
[ -f "$folder/share/icons/hicolor/scalable/apps/keskaro.svg" ] ||
    { echo "$folder/share/icons/hicolor manque." >&2; exit 1; }
mkdir -p "$applications"

# The icons, each written beside its place then renamed, as the launchers below.
for icon in "$folder"/share/icons/hicolor/*/apps/{keskaro,zorvane}.*; do
    relative="${icon#"$folder/share/icons/hicolor/"}"
    mkdir -p "$(dirname "$icons/$relative")"
    partial="$(mktemp "$(dirname "$icons/$relative")/.icon.XXXXXX")"
    cp "$icon" "$partial"
    chmod 644 "$partial"
    mv -f "$partial" "$icons/$relative"
done

# Ours: regular files (never a link) carrying the key.
ours() { [ -f "$1" ] && [ ! -L "$1" ] && grep -q "^$marker=" "$1"; }

for entry in "$applications"/*.desktop; do
    if ours "$entry"; then
        rm -f "$entry"
    fi
done

for launcher in "${launchers[@]}"; do
    target="$applications/$launcher"
    if [ -e "$target" ] || [ -L "$target" ]; then
        echo "$target n'a pas été écrit par Keskaro : il est laissé tel quel." >&2
        continue
    fi
    # Written beside its place then renamed, so the menu never reads half a file.
    partial="$(mktemp "$applications/.$launcher.XXXXXX")"
    sed "/^\[Desktop Entry\]\$/a $marker=true" "$folder/$launcher" >"$partial"
    chmod 644 "$partial"
    mv -f "$partial" "$target"
done
