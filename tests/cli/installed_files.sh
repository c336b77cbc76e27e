#!/usr/bin/env bash
# `cmake --install` puts the man page and the bash completion in place, and both work: the man page
# carries the options and the exit-status table of --help, the completion offers options and formats.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
# The command line's part only: the desktop program may not be built.
cmake --install "$build" --prefix "$prefix" --component cli >/dev/null

page=$prefix/share/man/man1/bt2magnet.1.gz
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$page" ] || fail "no man page at $page"
# As a reader sees it, with the lines joined.
text=$(MANWIDTH=100 man -l "$page" 2>/dev/null | tr -s " \n" "  ")
for expected in "Exit status:" "usage error: unknown option" "--password-file" "--jobs" "usage error" "A PATH of '-' reads one torrent"; do
  grep -qF -- "$expected" <<<"$text" || fail "man page lacks '$expected'"
done

completion=$prefix/share/bash-completion/completions/bt2magnet
[ -f "$completion" ] || fail "no completion at $completion"
# shellcheck source=/dev/null
source "$completion"
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _bt2magnet
  echo "${COMPREPLY[*]}"
}
[ "$(complete_words bt2magnet --format '')" = "links named tsv json" ] || fail "formats: $(complete_words bt2magnet --format '')"
[ "$(complete_words bt2magnet --format j)" = "json" ] || fail "format prefix"
[ "$(complete_words bt2magnet --pass)" = "--password-file --password-env" ] || fail "options: $(complete_words bt2magnet --pass)"
echo "man page and completion installed"
