#!/usr/bin/env bash
# Two installed program folders exchanging their accounts through a shared folder, driven
# with the keyboard under a virtual X server as two computers would be: A publishes at quit,
# B takes A's data with "Synchroniser maintenant", both are then used apart (B's snapshot
# held back as a sync service that has not delivered it yet), and the next exchange merges
# them, the row changed on both sides settled in the "Choix à faire" window; B then takes
# the merge whole at its start.
set -uo pipefail

# shellcheck source-path=SCRIPTDIR source=commun.sh
source "$(dirname "$0")/commun.sh"

# Under the sanitizers a leak ends a program with another code; the session bus library's
# own, at exit under X, is not Keskaro's.
printf 'leak:libdbus-1.so\n' >"$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# Keys for an open menu: they go to the menu's grab, the focus stays where it is.
press() { sleep 0.3; xdotool key --delay 60 "$@"; }

# Under the sanitizers the programs are several times slower: every wait polls, with room.
slow=120
wait_window() { # name pattern -> id, waiting for it
    local id="" deadline=$((SECONDS + slow))
    while [ -z "$id" ] && [ $SECONDS -lt $deadline ]; do
        id=$(visible_window "$1")
        [ -z "$id" ] && sleep 0.1
    done
    echo "$id"
}
ended() { ! kill -0 "$1" 2>/dev/null; }
sql() { sqlite3 -batch "$1" "$2" 2>/dev/null; }
equals() { [ "$(sql "$1" "$2")" = "$3" ]; }

shared="$work/partage"
mkdir -p "$shared"
folder_a="$work/salon"
folder_b="$work/portable"
cp -a "$KESKARO_INSTALLED" "$folder_a"
cp -a "$KESKARO_INSTALLED" "$folder_b"
db_a="$folder_a/Data/Compte/Courant.DB"
db_b="$folder_b/Data/Compte/Courant.DB"
count() { sql "$1" "SELECT count(*) FROM Operations WHERE Description='$2'"; }

# What the programs said and which windows are showing, then the end of the test.
give_up() {
    echo "--- windows showing:"
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        xdotool getwindowname "$id" 2>/dev/null
    done
    [ -n "${KESKARO_SHOTS:-}" ] && import -window root "$KESKARO_SHOTS/synchronisation.png"
    for log in "$work"/*.log; do echo "--- $log"; cat "$log"; done
    exit 1
}

# Starts the Keskaro of a folder and waits for its main window: $pid, $main.
start() {
    "$1/Keskaro" >>"$work/$(basename "$1").log" 2>&1 &
    pid=$!
    pids+=("$pid")
    main=""
    local deadline=$((SECONDS + slow))
    # A program that ended before showing its window is not waited for.
    while [ -z "$main" ] && [ $SECONDS -lt $deadline ] && ! ended "$pid"; do
        main=$(visible_window '^Keskaro')
        [ -z "$main" ] && sleep 0.1
    done
    [ -n "$main" ] || { fail "$(basename "$1"): the main window never showed"; return 1; }
}

# Fichier > Quitter, then waits until the program has ended (it publishes on its way out).
quit() {
    keys "$main" alt+f
    press q
    if ! until_true "$slow" ended "$pid"; then
        fail "Fichier > Quitter did not end Keskaro"
        return
    fi
    # A fault the sanitizers found, or a leak, ends the program with another code.
    wait "$pid"
    local code=$?
    [ "$code" = 0 ] || fail "Keskaro ended with code $code"
}

# Types an operation in the main window and waits until it is in the account's file.
type_operation() { # folder's Courant.DB, description, amount
    settle_focus "$main" || fail "the main window did not keep the focus: $(focused_name)"
    xdotool type --delay 40 "$2"
    keys "$main" Tab Tab
    xdotool type --delay 40 -- "$3"
    keys "$main" Return
    until_true "$slow" equals "$1" "SELECT count(*) FROM Operations WHERE Description='$2'" 1 ||
        fail "$2 is not in $1: $(sql "$1" 'SELECT * FROM Operations')"
}

# Fichier > Synchronisation...: the window's id in $window.
open_synchronisation() {
    keys "$main" alt+f
    press y
    window=$(wait_window '^Synchronisation$')
    [ -n "$window" ] || { fail "Fichier > Synchronisation... did not open its window"; return 1; }
    settle_focus "$window" || fail "the synchronisation window did not keep the focus: $(focused_name)"
}

# Sets the shared folder and this computer's name, Return saving both, then closes.
set_up() { # folder, computer's name
    open_synchronisation || return
    xdotool type --delay 20 "$shared"
    keys "$window" alt+n
    xdotool type --delay 40 "$2"
    keys "$window" Return
    until_true "$slow" grep -q "^Ordinateur=$2" "$1/Data/Synchronisation/synchronisation.ini" ||
        fail "$2: the setting was not saved"
}

close_synchronisation() {
    keys "$window" Escape
    until_true "$slow" gone '^Synchronisation$' || fail "the synchronisation window did not close"
}

snapshots() { # computer -> its complete snapshots in the shared folder
    find "$shared/Keskaro/$1" -mindepth 2 -maxdepth 2 -name manifeste.json 2>/dev/null | wc -l
}
published() { [ "$(snapshots "$1")" -ge "$2" ]; }

# 1. A is set up and publishes at quit.
echo "step 1"
start "$folder_a" || give_up
set_up "$folder_a" PC-SALON
close_synchronisation
type_operation "$db_a" "Achat salon" "-10"
quit
until_true "$slow" published PC-SALON 1 || fail "A's quit published nothing in $shared/Keskaro/PC-SALON"

# 2. B is set up and takes A's data with "Synchroniser maintenant" (B holds no operation yet).
echo "step 2"
start "$folder_b" || give_up
set_up "$folder_b" PORTABLE
keys "$window" alt+s
until_true "$slow" equals "$db_b" "SELECT count(*) FROM Operations WHERE Description='Achat salon'" 1 ||
    fail "B did not take A's operation: $(sql "$db_b" 'SELECT * FROM Operations')"
close_synchronisation
type_operation "$db_b" "Achat portable" "-20"
# Changed here and, differently, on A below: a conflict for the next exchange.
sql "$db_b" "UPDATE Operations SET Prix=-11 WHERE Description='Achat salon'"
quit
until_true "$slow" published PORTABLE 1 || fail "B's quit published nothing"

# 3. B's snapshot not delivered yet: A starts with nothing to take and is used apart.
echo "step 3"
mv "$shared/Keskaro/PORTABLE" "$work/en-route"
start "$folder_a" || give_up
type_operation "$db_a" "Achat salon 2" "-30"
sql "$db_a" "UPDATE Operations SET Prix=-22 WHERE Description='Achat salon'"
mv "$work/en-route" "$shared/Keskaro/PORTABLE"

# 4. The delivery comes: the exchange merges, the conflict settled with A's version.
echo "step 4"
open_synchronisation
keys "$window" alt+s
choices=$(wait_window '^Choix à faire$')
if [ -z "$choices" ]; then
    fail "the row changed on both computers brought no \"Choix à faire\" window"
else
    settle_focus "$choices" || fail "the choices did not keep the focus: $(focused_name)"
    keys "$choices" alt+i
    keys "$choices" alt+a
    until_true "$slow" gone '^Choix à faire$' || fail "Appliquer did not close the choices"
fi
merged() { [ "$(count "$db_a" 'Achat portable')" = 1 ]; }
until_true "$slow" merged || fail "A did not take B's operation"
for description in "Achat salon" "Achat salon 2" "Achat portable"; do
    [ "$(count "$db_a" "$description")" = 1 ] ||
        fail "A holds $(count "$db_a" "$description") times $description"
done
[ "$(sql "$db_a" "SELECT Prix FROM Operations WHERE Description='Achat salon'")" = -22.0 ] ||
    fail "the conflict did not keep A's version: $(sql "$db_a" "SELECT Prix FROM Operations WHERE Description='Achat salon'")"
[ "$(sql "$db_a" 'SELECT count(*) FROM Operations')" = 3 ] ||
    fail "A holds other rows: $(sql "$db_a" 'SELECT * FROM Operations')"
close_synchronisation
quit
until_true "$slow" published PC-SALON 2 || fail "A did not publish the merge"

# 5. A closed: B starts straight (no box saying Keskaro is open elsewhere) and takes the merge.
echo "step 5"
rows() { sql "$1" 'SELECT Val, Date, Description, Categorie, Prix, Type FROM Operations ORDER BY Description'; }
same_rows() { [ "$(rows "$db_a")" = "$(rows "$db_b")" ]; }
start "$folder_b" || give_up
until_true "$slow" same_rows || fail "B's rows are not A's: $(rows "$db_b") against $(rows "$db_a")"
[ -z "$(visible_window '^Gerer ses comptes$')" ] || fail "B showed a message box at start"
quit

[ "$failures" -gt 0 ] && give_up
echo "e2e: A published, B took it, both used apart, merged with one conflict, B took the merge"
