#!/usr/bin/python3
"""Prints "path<TAB>v1 info hash" per torrent file as libtorrent computes it.

REJECT when libtorrent refuses the file, V2ONLY when it has no v1 info hash.
Usage: /usr/bin/python3 libtorrent_oracle.py FILE...
"""

import sys

from torrent_rows import libtorrent_hash


def main():
    for path in sys.argv[1:]:
        verdict, detail = libtorrent_hash(path)
        print("%s\t%s" % (path, detail if verdict == "v1" else verdict))


if __name__ == "__main__":
    main()
