#!/usr/bin/env bash
# The bank statement import of the installed Keskaro under a virtual X server, driven with
# the keyboard: an OFX, a QIF and a CSV file imported through Fichier > Importer un relevé
# bancaire..., the OFX imported again with nothing added, then Fichier > Annuler le dernier
# import. With KESKARO_SHOTS=<folder>, a screenshot of the window is taken for each file.
set -uo pipefail

# shellcheck source-path=SCRIPTDIR source=commun.sh
source "$(dirname "$0")/commun.sh"
releves="$(cd "$(dirname "$0")/.." && pwd)/releves"

# Answers the message box that comes up with the given keys.
answer() {
    local box
    box=$(window_of '^Gerer ses comptes$')
    [ -n "$box" ] || { fail "no message box came up"; return 1; }
    keys "$box" "$@"
    until_true 10 bash -c "! xdotool search --onlyvisible --name . 2>/dev/null | grep -qx $box"
}

dir="$work/programme"
cp -a "$KESKARO_INSTALLED" "$dir"
db="$dir/Data/Compte/Courant.DB"
rows() { sqlite3 -batch "$db" "SELECT count(*) FROM Operations" 2>/dev/null; }
rows_are() { [ "$(rows)" = "$1" ]; }
# One operation entered by hand: the first line of the OFX file ticks it off.
sqlite3 -batch "$db" "INSERT INTO Operations VALUES (NULL, '2024-03-04', 'Électricité', \
'Logement', -45.2, 'immédiat')"

"$dir/Keskaro" >"$work/keskaro.log" 2>&1 &
pids+=($!)
main=$(window_of '^Keskaro$')
[ -n "$main" ] || { echo "FAIL: the main window never showed"; exit 1; }

# Opens the import window on a file; leaves it open.
open_import() {
    keys "$main" alt+f && sleep 0.3 && xdotool key Return
    import_window=$(window_of '^Importer un relevé bancaire$')
    [ -n "$import_window" ] || { fail "the import window never showed"; return 1; }
    keys "$import_window" ctrl+a && xdotool type --delay 2 "$1" && xdotool key Tab
    if [ -n "${KESKARO_SHOTS:-}" ]; then
        sleep 0.5
        import -window root "$KESKARO_SHOTS/import-$(basename "$1").png"
    fi
}

# Imports a file: Importer, "Oui" to put another bank account's statement in the same
# account when asked (a third argument), "Oui" for the new operations without a category,
# then OK.
import_file() { # file, rows expected afterwards[, another bank account]
    open_import "$1" || return
    keys "$import_window" alt+i
    if [ -n "${3:-}" ]; then answer alt+o || return; fi
    answer alt+o && answer Return
    until_true 10 gone '^Importer un relevé bancaire$' || fail "$1: the window stayed open"
    until_true 10 rows_are "$2" || fail "$1: $(rows) rows instead of $2"
}

import_file "$releves/ofx1_windows1252.ofx" 4 # one ticked, three added
[ "$(sqlite3 -batch "$db" "SELECT Val FROM Operations WHERE rowid = 1")" = X ] ||
    fail "the operation entered by hand was not ticked off"
import_file "$releves/qif_annees_deux_chiffres.qif" 7 # three added
import_file "$releves/societe_generale.csv" 11 another-bank-account

# The OFX again: every line already imported, Importer does nothing, Escape closes.
open_import "$releves/ofx1_windows1252.ofx"
keys "$import_window" alt+i Escape
until_true 10 gone '^Importer un relevé bancaire$' || fail "the window did not close on Escape"
rows_are 11 || fail "the OFX imported again added rows: $(rows)"

# Fichier > Annuler le dernier import: the CSV's four rows go.
keys "$main" alt+f && sleep 0.3 && xdotool key Down Return
answer alt+o && answer Return
until_true 10 rows_are 7 || fail "the last import was not undone: $(rows) rows"

[ "$failures" -eq 0 ] && echo "OK: import of OFX, QIF and CSV, re-import and undo"
exit $((failures > 0))
