#!/usr/bin/env bash
# Runs a test program on a French desktop, where the C library writes and reads "1,5" for
# one and a half; exits with 77 (skipped) where the locale is not generated
# (scripts/setup.sh generates it).
#
#   french-desktop.sh <program> [argument...]
set -euo pipefail
if ! locale -a 2>/dev/null | grep -qix 'fr_FR\.utf-\?8'; then
    echo "La langue fr_FR.UTF-8 n'est pas générée : test sauté."
    exit 77
fi
export LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8
exec "$@"
