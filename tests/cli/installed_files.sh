#!/usr/bin/env bash
# `cmake --install` puts the man page and the bash, zsh and fish completions in place, and they work:
# the man page carries the options and the exit-status table of --help, each completion offers
# every long option of --help, and the formats. zsh and fish (test tools only, from
# scripts/install-deps) load their files.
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
for expected in "EXIT STATUS" "Usage error: unknown option" "--password-file" "--jobs" "--unique" "--quiet" \
  "A PATH of - reads one torrent" "N of M inputs could not be converted"; do
  grep -qF -- "$expected" <<<"$text" || fail "man page lacks '$expected'"
done
# File lists, asked passwords, and what the encryption is worth.
for expected in "--files-from" "--files0-from" "--ask-password" "it is not protection" "encrypt the plain export with a real tool"; do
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

# Every long option that --help names, and every short one ("  -j, --jobs"), one to a line and
# sorted, against what each shell offers.
help=$("$build/bin/bt2magnet" --help)
options=$(grep -oE -- '--[a-z][a-z0-9-]+' <<<"$help" | sort -u)
short_options=$(grep -oE -- '^  -[a-zA-Z],' <<<"$help" | tr -d ' ,' | sort)
sorted_words() { tr ' ' '\n' | grep -E -- "$1" | sort -u; }
[ "$(complete_words bt2magnet -- | sorted_words '^--[a-z]')" = "$options" ] ||
  fail "bash offers $(complete_words bt2magnet --), --help names $(echo $options)"
[ "$(complete_words bt2magnet - | sorted_words '^-[a-zA-Z]$')" = "$short_options" ] ||
  fail "bash offers $(complete_words bt2magnet -), --help names $(echo $short_options)"

zsh_file=$prefix/share/zsh/vendor-completions/_bt2magnet
[ -f "$zsh_file" ] || fail "no zsh completion at $zsh_file"
zsh -n "$zsh_file" || fail "zsh cannot parse $zsh_file"
# compinit takes the file from the function path and binds it to the command.
bound=$(HOME=$prefix zsh -f -c 'fpath=("$1" $fpath); autoload -Uz compinit; compinit -u -D; print -r -- $_comps[bt2magnet]' \
  zsh "$(dirname "$zsh_file")")
[ "$bound" = _bt2magnet ] || fail "zsh binds '$bound' to bt2magnet"
# Each option as _arguments declares it: --name[ (a flag), --name= (one taking a value) or
# --name} (the last of a brace pair), not where a description mentions it.
zsh_options=$(grep -oE -- "--[a-z][a-z0-9-]+[]=[}]" "$zsh_file" | tr -d '=[}' | sort -u)
[ "$zsh_options" = "$options" ] || fail "zsh offers $(echo $zsh_options), --help names $(echo $options)"
# Short ones come first in a brace pair: {-q,--quiet}.
zsh_short=$(grep -oE -- "\{-[a-zA-Z]" "$zsh_file" | tr -d '{' | sort)
[ "$zsh_short" = "$short_options" ] || fail "zsh offers $(echo $zsh_short), --help names $(echo $short_options)"

fish_file=$prefix/share/fish/vendor_completions.d/bt2magnet.fish
[ -f "$fish_file" ] || fail "no fish completion at $fish_file"
fish -n "$fish_file" || fail "fish cannot parse $fish_file"
fish_complete() { HOME=$prefix fish --no-config -c 'source $argv[1]; complete -C $argv[2]' "$fish_file" "$1" | cut -f1; }
[ "$(fish_complete 'bt2magnet --' | sort -u)" = "$options" ] ||
  fail "fish offers $(fish_complete 'bt2magnet --' | tr '\n' ' '), --help names $(echo $options)"
[ "$(fish_complete 'bt2magnet --format ' | sort | tr '\n' ' ')" = "json links named tsv " ] ||
  fail "fish formats: $(fish_complete 'bt2magnet --format ')"
fish_short=$(fish_complete 'bt2magnet -' | grep -E -- '^-[a-zA-Z]$' | sort)
[ "$fish_short" = "$short_options" ] || fail "fish offers $(echo $fish_short), --help names $(echo $short_options)"
[ "$(complete_words bt2magnet --files)" = "--files-from --files0-from" ] || fail "lists: $(complete_words bt2magnet --files)"
echo "man page and completions installed"
