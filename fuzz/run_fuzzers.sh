#!/usr/bin/env bash
# Runs each libFuzzer harness built in BUILD_DIR for SECONDS seconds, one after the other, and
# prints one line per harness; exits 1 when any of them found a crash.
# Usage: fuzz/run_fuzzers.sh BUILD_DIR [SECONDS [HARNESS...]]   (no HARNESS: all of them)
# Each harness works on BUILD_DIR/corpus-<harness>, seeded from fuzz/corpus/<harness> and kept
# between runs. Crashing inputs go to BUILD_DIR/crashes, the whole output to BUILD_DIR/<harness>.log.
set -euo pipefail

build=$1
seconds=${2:-60}
shift $(($# < 2 ? $# : 2))
only=" $* "
fuzz_dir=$(cd "$(dirname "$0")" && pwd)

# name, longest input in bytes, dictionary (- for none)
harnesses=(
  "decode_atom_fuzz 65536 bencode.dict"
  "torrent_file_fuzz 65536 bencode.dict"
  "decrypt_fuzz 4096 -"
  "sha1_stream_fuzz 65536 -"
  "text_encoding_fuzz 4096 -"
  "banner_page_fuzz 4096 banner.dict"
)

mkdir -p "$build/crashes"
found=0
for entry in "${harnesses[@]}"; do
  read -r name max_len dict <<<"$entry"
  [ "$only" = "  " ] || [[ "$only" == *" $name "* ]] || continue
  corpus=$build/corpus-$name
  log=$build/$name.log
  mkdir -p "$corpus"
  cp -rn "$fuzz_dir/corpus/$name/." "$corpus/"
  options=(-max_total_time="$seconds" -rss_limit_mb=2048 -max_len="$max_len" -timeout=10
           -artifact_prefix="$build/crashes/$name-")
  [ "$dict" = - ] || options+=(-dict="$fuzz_dir/$dict")

  result="no crash"
  if ! "$build/bin/$name" "${options[@]}" "$corpus" >"$log" 2>&1; then
    found=1
    result="CRASH: $(sed -n 's/.*Test unit written to \(.*\)/\1/p' "$log" | head -1) (log: $log)"
  fi
  # The last status line: "#<runs> <event> cov: <n> ft: <n> corp: <inputs>/<size> ..."
  status=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  runs=$(sed -n 's/^#\([0-9]*\).*/\1/p' <<<"$status")
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$status")
  features=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$status")
  inputs=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$status")
  printf '%-20s %11s runs in %ss, cov %s, ft %s, corpus %s inputs: %s\n' \
    "$name" "${runs:-?}" "$seconds" "${cov:-?}" "${features:-?}" "${inputs:-?}" "$result"
done
exit $found
