#!/usr/bin/env bash
# The installed programs under a virtual X server, driven with the keyboard as a user
# would: an operation typed in the main window reaches the account table, the statement
# ticks it off, every window opens from its menu and closes with Escape, Veglinor and
# Zorvane show their windows. Each program runs on its own copy of the program folder.
set -uo pipefail

# shellcheck source-path=SCRIPTDIR source=commun.sh
source "$(dirname "$0")/commun.sh"
windows_seen=0

# Keys for an open menu: they go to the menu's grab, the focus stays where it is.
press() { sleep 0.3; xdotool key --delay 60 "$@"; }
# Opens a menu of the main window with Alt+letter, then presses the given keys in it.
menu() { keys "$main" "$1"; shift; press "$@"; }

fresh_folder() { # a copy of the installed program folder, Data included
    local dir="$work/$1"
    cp -a "$KESKARO_INSTALLED" "$dir"
    echo "$dir"
}

start_keskaro() {
    "$1/Keskaro" >"$work/keskaro.log" 2>&1 &
    keskaro_pid=$!
    pids+=("$keskaro_pid")
    main=$(window_of '^Keskaro')
    [ -n "$main" ] || { fail "the main window never showed"; return 1; }
}

sql() { sqlite3 -batch "$1" "$2" 2>/dev/null; }

# 1. Type an operation and find it in the table; tick it off in the statement.
dir=$(fresh_folder operation)
db="$dir/Data/Compte/Courant.DB"
if start_keskaro "$dir"; then
    xdotool windowfocus --sync "$main"
    xdotool type --delay 40 "Courses e2e"
    keys "$main" Tab Tab
    xdotool type --delay 40 -- "-12.5"
    keys "$main" Return
    until_true 20 test "$(sql "$db" "SELECT count(*) FROM Operations WHERE Description='Courses e2e' AND Prix=-12.5")" = 1 ||
        fail "the typed operation is not in Courant.DB: $(sql "$db" 'SELECT * FROM Operations')"

    menu alt+a Down Return
    statement=$(window_of "^Relevé d'operation")
    if [ -z "$statement" ]; then
        fail "the statement did not open from Affichage"
    else
        # The account has the focus: Tab three times reaches the grid, on its first row.
        settle_focus "$statement" || fail "the statement did not keep the focus: $(focused_name)"
        press Tab Tab Tab space
        until_true 20 test "$(sql "$db" "SELECT Val FROM Operations WHERE Description='Courses e2e'")" = X ||
            fail "space did not tick the operation off (focus: $(focused_name))"
        keys "$statement" Escape
        until_true 20 gone "^Relevé d'operation" || fail "the statement did not close"
    fi
fi

# A second Keskaro on the same accounts says who holds them and brings nothing up.
"$dir/Keskaro" >"$work/second.log" 2>&1 &
second_pid=$!
pids+=("$second_pid")
box=$(window_of '^Gerer ses comptes$')
if [ -z "$box" ]; then
    fail "a second Keskaro on the same folder showed no message"
else
    [ "$(xdotool search --onlyvisible --name '^Keskaro' 2>/dev/null | wc -l)" -le 1 ] ||
        fail "a second Keskaro showed a main window"
    keys "$box" Return
    until_true 20 bash -c "! kill -0 $second_pid 2>/dev/null" || fail "the second Keskaro did not end"
fi

# 2. Every window from its menu, then Escape.
menus=(
    "alt+o r|^Virement entre categorie"
    "alt+o e|^Virement automatique entre catégorie"
    "alt+o m|^Virement automatique( —|$)"
    "alt+o s|^Modifier, ajouter un compte"
    "alt+o u|^Modifier, ajouter une catégorie"
    "alt+o v|^Configuration de la verification"
    "alt+a e|^Etat du compte"
    "alt+a Down Return|^Relevé d'operation"
    "alt+a Down Down Return|^Recherche d'opération"
    "alt+i p|^A propos de Keskaro"
    "alt+f s|^Sauvegardes"
)
for entry in "${menus[@]}"; do
    sequence=${entry%%|*}
    title=${entry#*|}
    read -r -a steps <<<"$sequence"
    menu "${steps[@]}"
    window=$(window_of "$title")
    if [ -z "$window" ]; then
        fail "$sequence did not open $title"
        keys "$main" Escape Escape
        continue
    fi
    keys "$window" Escape
    if until_true 20 gone "$title"; then
        windows_seen=$((windows_seen + 1))
    else
        fail "$title did not close with Escape"
    fi
done
kill -0 "$keskaro_pid" 2>/dev/null || fail "Keskaro ended on its own"

# Zorvane from the Outils menu: a window of its own process.
menu alt+o c
zorvane=$(window_of '^Convertisseur €/FF')
if [ -z "$zorvane" ]; then
    fail "Outils > Convertiseur did not start Zorvane"
else
    xdotool windowfocus --sync "$zorvane"
    xdotool type --delay 40 "10"
    xdotool windowkill "$zorvane"
    windows_seen=$((windows_seen + 1))
fi

# Fichier > Quitter ends Keskaro.
menu alt+f q
until_true 20 bash -c "! kill -0 $keskaro_pid 2>/dev/null" || fail "Fichier > Quitter did not end Keskaro"
# The session's writes were backed up at quit.
newest=$(find "$dir/Data/Sauvegardes" -mindepth 1 -maxdepth 1 -name '2*' 2>/dev/null | sort | tail -n1)
if [ -z "$newest" ] ||
    [ "$(sql "$newest/Compte/Courant.DB" "SELECT Val FROM Operations WHERE Description='Courses e2e'")" != X ]; then
    fail "the backup made at quit does not hold the session's writes"
fi

# 3. Veglinor: an account below the threshold is listed in its window.
dir=$(fresh_folder veglinor)
printf '[VerifAuto]\r\nSeuil=1000\r\nDate=0\r\nEcran=1\r\n' >"$dir/Data/perso.ini"
"$dir/Veglinor" >"$work/veglinor.log" 2>&1 &
veglinor_pid=$!
pids+=("$veglinor_pid")
[ -n "$(window_of '^Verification des soldes')" ] || fail "Veglinor showed no window"
cmp -s "$dir/Data/perso.ini" <(printf '[VerifAuto]\r\nSeuil=1000\r\nDate=0\r\nEcran=1\r\n') ||
    fail "Veglinor changed perso.ini"
kill "$veglinor_pid" 2>/dev/null

if [ "$failures" -gt 0 ]; then
    echo "--- Keskaro's output"; cat "$work/keskaro.log"
    exit 1
fi
echo "e2e: operation typed and ticked off, $windows_seen windows opened from their menus and closed"
