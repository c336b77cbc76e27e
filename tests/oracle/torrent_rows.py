#!/usr/bin/python3
"""Rows of an expected.tsv: file, libtorrent's v1 info hash, how it was made, ours, name (hex),
libtorrent's v2 info hash.

Run with Debian's /usr/bin/python3 (python3-libtorrent). As a program it reads
"file<TAB>how it was made" lines from standard input, files relative to the
folder given as argument, and prints the table.
"""

import os
import sys

import libtorrent as lt

from bencode_bytes import info_hash_and_name

HEADER = "#file\tlibtorrent\thow it was made\tours\tname_hex\tlibtorrent_v2"


def libtorrent_hash(path):
    """("v1", hash), ("REJECT", reason) or ("V2ONLY", truncated v2 hash) for a file."""
    try:
        info = lt.torrent_info(path)
    except RuntimeError as error:
        return "REJECT", str(error)
    hashes = info.info_hashes()
    if not hashes.has_v1():
        return "V2ONLY", str(info.info_hash())
    return "v1", str(hashes.v1)


def libtorrent_v2_hash(path):
    """libtorrent's SHA-256 info hash of a torrent with a v2 swarm, else ""."""
    try:
        hashes = lt.torrent_info(path).info_hashes()
    except RuntimeError:
        return ""
    return str(hashes.v2) if hashes.has_v2() else ""


NOTES = {
    "REJECT": "libtorrent rejects: %s",
    "V2ONLY": "libtorrent: v2-only, no v1 info hash (its info_hash() is the truncated SHA-256 %s)",
}


def row(folder, file, how):
    path = os.path.join(folder, file)
    verdict, detail = libtorrent_hash(path)
    with open(path, "rb") as stream:
        ours, name = info_hash_and_name(stream.read())
    if verdict in NOTES:
        how = "%s; %s" % (how, NOTES[verdict] % detail)
    theirs = detail if verdict == "v1" else ""
    # bt2magnet refuses a file libtorrent refuses: no link names a swarm no client can join.
    if verdict == "REJECT":
        ours = None
    return "\t".join([file, theirs, how, ours or "-", name.hex(), libtorrent_v2_hash(path)])


def main():
    folder = sys.argv[1]
    print(HEADER)
    for line in sys.stdin:
        file, how = line.rstrip("\n").split("\t", 1)
        print(row(folder, file, how))


if __name__ == "__main__":
    main()
