#!/usr/bin/env bash
# Checks that every local link of an installed help page leads somewhere: each src and href
# that names a file names one installed beside the page, and each "#name" an anchor of the
# page. Links to the web (a scheme such as https:) are left alone.
#
#   scripts/check-help-page.sh <installed Aide.htm>
set -uo pipefail

page="${1:?usage: check-help-page.sh <Aide.htm>}"
[ -f "$page" ] || { echo "FAIL: $page is not installed"; exit 1; }
folder="$(dirname "$page")"
failures=0
checked=0

# Undoes the %XX escapes of a link.
decode() { printf '%b' "${1//%/\\x}"; }

while IFS= read -r link; do
    checked=$((checked + 1))
    case "$link" in
    "" | [a-zA-Z]*:* | //*) continue ;; # the page itself, or the web
    \#*)
        anchor="${link#\#}"
        grep -qE "(id|name)=[\"']?${anchor}[\"' >]" "$page" ||
            { echo "FAIL: $link: no such anchor in $page"; failures=$((failures + 1)); }
        ;;
    *)
        target="$(decode "${link%%[?#]*}")"
        [ -e "$folder/$target" ] ||
            { echo "FAIL: $link: $folder/$target is not installed"; failures=$((failures + 1)); }
        ;;
    esac
done < <(grep -oiE "(src|href)[[:space:]]*=[[:space:]]*(\"[^\"]*\"|'[^']*'|[^[:space:]>]+)" "$page" |
    sed -E "s/^[^=]*=[[:space:]]*//; s/^[\"']//; s/[\"']\$//")

[ $failures -eq 0 ] || { echo "$failures lien(s) de $page ne mènent nulle part." >&2; exit 1; }
echo "$checked liens de $page vérifiés."
