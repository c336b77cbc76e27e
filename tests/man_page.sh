#!/usr/bin/env bash
# tests/man_page.sh BUILD COMPONENT PROGRAM
# The man page that `cmake --install --component COMPONENT` puts in place for PROGRAM holds what
# `BUILD/bin/PROGRAM --help` says: an OPTIONS item for every option --help lists (long, short and
# `--`) and none besides, every exit status --help names under EXIT STATUS, every usage form's
# options under SYNOPSIS, a list item for each --format value where there is --format; the sections
# a reader looks for; and man renders it without a warning.
set -euo pipefail
build=$1 component=$2 program=$3
fail() { echo "FAIL: $program(1): $*" >&2; exit 1; }
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" --component "$component" >/dev/null
page=$prefix/share/man/man1/$program.1.gz
[ -f "$page" ] || fail "no man page at $page"
help=$(env -u DISPLAY -u WAYLAND_DISPLAY "$build/bin/$program" --help)

# --help's options: the lines of its option list ("  -j, --jobs N   text", "  --   text") up to
# the first gap of two spaces, the words there that begin with a dash.
option_words() { tr ' ,' '\n\n' | grep -E -- '^(--?[a-zA-Z][a-zA-Z0-9-]*|--)$' | sort -u || true; }
help_options=$(grep -E -- '^  -' <<<"$help" | sed -E 's/^  //; s/   *.*//' | option_words)
[ -n "$help_options" ] || fail "found no options in --help"

# The page's source, one section at a time; what follows a .TP is an item's tag. Font changes,
# quotes and the macro name go, \- becomes -.
source_text=$(zcat "$page")
section() { awk -v want=".SH $1" '/^\.SH /{ inside = ($0 == want || $0 == want "\"") } inside' <<<"$source_text"; }
plain() { sed -E 's/\\-/-/g; s/\\f[BIRP]//g; s/"//g; s/^\.[A-Z]+ ?//'; }
tags() { awk 'previous == ".TP" { print } { previous = $0 }' | plain; }
page_options=$(section OPTIONS | tags | option_words)
[ "$page_options" = "$help_options" ] ||
  fail "its OPTIONS items are $(echo $page_options), --help lists $(echo $help_options)"

# Exit statuses: the block that begins "Exit status:" (or 退出状态：) up to an empty line, the
# numbers that begin a line there or follow the heading's colon or a semicolon.
help_statuses=$(sed -n '/^\(Exit status:\|退出状态：\)/,/^$/p' <<<"$help" | grep -oE '(^ +|[：；])[0-9]+ ' |
  tr -dc '0-9\n' | sort -u)
[ -n "$help_statuses" ] || fail "found no exit statuses in --help"
page_statuses=$(section "EXIT STATUS" | tags | grep -E '^[0-9]+$' | sort -u)
missing=$(comm -23 <(echo "$help_statuses") <(echo "$page_statuses"))
[ -z "$missing" ] || fail "its EXIT STATUS lacks $(echo $missing) (it has $(echo $page_statuses))"

# As a reader sees it: no warning from man (as lintian asks it), the sections, and every option of
# --help's usage forms in SYNOPSIS.
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warns: $warnings"
# Typographic hyphens and minus signs read as the dash they are.
rendered=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null | sed 's/‐/-/g; s/−/-/g')
for heading in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES "SEE ALSO"; do
  grep -qx "$heading" <<<"$rendered" || fail "it has no $heading section"
done
synopsis=$(sed -n '/^SYNOPSIS$/,/^[A-Z]/p' <<<"$rendered")
usage_options=$(grep -E '^(Usage|用法|  or)' <<<"$help" | tr '()[]|' '     ' | option_words)
for option in $usage_options; do
  grep -qF -- " $option " <<<" $(tr '()[]|' '     ' <<<"$synopsis" | tr '\n' ' ') " ||
    fail "its SYNOPSIS lacks $option of the usage forms"
done
see_also=$(sed -n '/^SEE ALSO$/,/^[A-Z]/p' <<<"$rendered" | grep -E '^ +.*\([0-9]\)' || true)
[ -n "$see_also" ] || fail "its SEE ALSO names no page"

# --format's values: the help's words before a colon in the --format entry ("links (default):",
# "named:"), against the items of the list nested under the page's --format item.
if grep -qx -- '--format' <<<"$help_options"; then
  help_formats=$(sed -n '/^  --format /,/^  -[^-]*--[a-z]\|^  --[a-z]/p' <<<"$help" | sed '$d' |
    sed -nE 's/^ +(--format [A-Z]+ +)?([a-z]+)( \(default\))?: .*/\2/p' | sort)
  page_formats=$(section OPTIONS | sed -n '/\\-\\-format/,/^\.RE/p' | tags | grep -E '^[a-z]+$' | sort)
  [ -n "$help_formats" ] && [ "$page_formats" = "$help_formats" ] ||
    fail "its --format list has $(echo $page_formats), --help names $(echo $help_formats)"
fi
echo "$program(1): $(wc -w <<<"$help_options") options, exit statuses $(echo $help_statuses) as --help has them"
