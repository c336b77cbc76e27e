#!/usr/bin/python3
"""Writes N seeded random torrents into a folder, with libtorrent's and our info
hashes in expected.tsv (same columns as tests/fixtures/expected.tsv).

Names mix several scripts; torrents are single- or multi-file with random piece
counts; some info dictionaries have unsorted or duplicate keys, and some top
levels are unsorted. Usage: random_torrents.py OUT_DIR [--count N] [--seed S]
"""

import argparse
import os
import random

from bencode_bytes import Dict, encode
from torrent_rows import HEADER, row

# Code point ranges: Latin, Cyrillic, Greek, CJK, kana, Hangul, Arabic, emoji.
SCRIPTS = [(0x61, 0x7A), (0x0430, 0x044F), (0x03B1, 0x03C9), (0x4E00, 0x9FA5),
           (0x3041, 0x3096), (0xAC00, 0xD7A3), (0x0627, 0x064A), (0x1F600, 0x1F64F)]


def random_name(rng):
    ranges = rng.sample(SCRIPTS, rng.randint(1, 2))
    chars = [chr(rng.randint(*rng.choice(ranges))) for _ in range(rng.randint(1, 16))]
    if len(chars) > 3 and rng.random() < 0.3:
        chars[rng.randrange(1, len(chars) - 1)] = " "
    return "".join(chars).encode("utf-8")


def random_info(rng):
    """(info pairs in canonical order, description)."""
    piece_length = 1 << rng.randint(14, 20)
    pieces = rng.randint(1, 40)
    total = rng.randint((pieces - 1) * piece_length + 1, pieces * piece_length)
    pairs = [(b"name", random_name(rng)), (b"piece length", piece_length),
             (b"pieces", rng.randbytes(20 * pieces))]
    if rng.random() < 0.5:
        pairs.append((b"length", total))
        kind = "single-file"
    else:
        cuts = sorted(rng.sample(range(1, total), min(total - 1, rng.randint(0, 5))))
        sizes = [b - a for a, b in zip([0] + cuts, cuts + [total])]
        files = [Dict([(b"length", size),
                       (b"path", [random_name(rng) for _ in range(rng.randint(1, 3))])])
                 for size in sizes]
        pairs.append((b"files", files))
        kind = "%d files" % len(files)
    if rng.random() < 0.3:
        pairs.append((b"private", 1))
    return sorted(pairs, key=lambda pair: pair[0]), "%s, %d pieces of %d" % (kind, pieces, piece_length)


def scramble(rng, pairs, how):
    """Makes some info dictionaries non-canonical: keys out of order, a key twice
    (a second name, or the same value again, so libtorrent still accepts it)."""
    pairs = list(pairs)
    if rng.random() < 0.25:
        canonical = list(pairs)
        while pairs == canonical:
            rng.shuffle(pairs)
        how += ", keys unsorted"
    if rng.random() < 0.2:
        key, value = rng.choice(pairs)
        value = random_name(rng) if key == b"name" else value
        pairs.insert(rng.randrange(len(pairs) + 1), (key, value))
        how += ", key %s twice" % key.decode()
    return pairs, how


def random_torrent(rng):
    info, how = random_info(rng)
    info, how = scramble(rng, info, how)
    top = [(b"announce", b"http://tracker%d.example.org/announce" % rng.randint(1, 9)),
           (b"creation date", rng.randint(10**9, 2 * 10**9)), (b"info", Dict(info))]
    if rng.random() < 0.2:
        rng.shuffle(top)
        how += ", top level shuffled"
    return encode(Dict(top)), how


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--count", type=int, default=50)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    rng = random.Random(args.seed)
    rows = [HEADER]
    for number in range(args.count):
        data, how = random_torrent(rng)
        file = "random_%04d.torrent" % number
        with open(os.path.join(args.out, file), "wb") as stream:
            stream.write(data)
        rows.append(row(args.out, file, "random_torrents.py seed %d: %s" % (args.seed, how)))
    with open(os.path.join(args.out, "expected.tsv"), "w", encoding="utf-8") as stream:
        stream.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
