#!/usr/bin/env bash
# Compares bt2magnet's links with libtorrent's v1 info hashes on freshly generated random
# torrents (single- and multi-file, names in several scripts, unsorted and duplicate keys).
# Usage: check_against_libtorrent.sh BT2MAGNET [COUNT]
set -euo pipefail
cli=$1
count=${2:-200}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seed=${ORACLE_SEED:-$RANDOM}
echo "seed $seed (ORACLE_SEED=$seed reproduces this run)"
/usr/bin/python3 "$here/random_torrents.py" "$work" --count "$count" --seed "$seed" >/dev/null
failures=0
checked=0
while IFS=$'\t' read -r file libtorrent _ ours _; do
  [[ $file == \#* ]] && continue
  got=$("$cli" "$work/$file")
  checked=$((checked + 1))
  if [[ $got != "magnet:?xt=urn:btih:$libtorrent" || $libtorrent != "$ours" ]]; then
    echo "MISMATCH $file: bt2magnet '$got', libtorrent '$libtorrent'"
    cp "$work/$file" "${TMPDIR:-/tmp}/bt2magnet-oracle-$file"
    failures=$((failures + 1))
  fi
done <"$work/expected.tsv"
echo "libtorrent oracle: $((checked - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
