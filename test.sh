#!/usr/bin/env bash
# Installs what building and testing need, builds, checks the install step in a throw-away
# program folder, then runs the whole suite offscreen. Non-zero exit on any failure.
# With $CI set (and not "false"), compiler warnings are errors.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
install_packages "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
french_locale
werror=OFF
case "${CI:-false}" in false | 0 | "") ;; *) werror=ON ;; esac
CMAKE_ARGS="-DKESKARO_WERROR=$werror ${CMAKE_ARGS:-}"
build_tree
TEST_HOME="$BUILD_DIR/programme-test"
rm -rf "$TEST_HOME"
cmake --install "$BUILD_DIR" --prefix "$TEST_HOME" >/dev/null
for f in Keskaro keskaro-import keskaro-sync Aide/Aide.htm Data/Compte/Vide/CompteModel.DB Data/Compte/Categorie/Categorie.DB \
         Data/Compte/Courant.DB Data/Compte/Categorie.ini; do
    [ -e "$TEST_HOME/$f" ] || { echo "installation incomplète : $f manque"; exit 1; }
done
export QT_QPA_PLATFORM=offscreen
export KESKARO_INSTALLED="$PWD/$TEST_HOME"
# CTEST_ARGS adds ctest options: the sanitizer pass of CI leaves out the French run (-LE fr_FR).
# shellcheck disable=SC2086 # CTEST_ARGS holds several options
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" ${CTEST_ARGS:-}
