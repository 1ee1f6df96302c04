#!/usr/bin/env bash
# Installs what is missing, builds, checks the install step in a throw-away program
# folder, then runs the whole suite offscreen. Non-zero exit on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
TEST_HOME="$BUILD_DIR/programme-test"
rm -rf "$TEST_HOME"
cmake --install "$BUILD_DIR" --prefix "$TEST_HOME" >/dev/null
for f in Keskaro keskaro-import Aide/Aide.htm Data/Compte/Vide/CompteModel.DB Data/Compte/Categorie/Categorie.DB \
         Data/Compte/Courant.DB Data/Compte/Categorie.ini; do
    [ -e "$TEST_HOME/$f" ] || { echo "installation incomplète : $f manque"; exit 1; }
done
export QT_QPA_PLATFORM=offscreen
export KESKARO_INSTALLED="$PWD/$TEST_HOME"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"
