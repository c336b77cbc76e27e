#!/usr/bin/python3
"""Checks bt2magnet's default and full magnet links against libtorrent.

For every fixture libtorrent reads, and for variants of them with other names and tracker
lists (the info dictionary is rewritten only where the name changes), it runs bt2magnet and
checks: the default link (btih for a v1 swarm, else btmh:1220 + the v2 hash), the json hashes,
total length, trackers and the rest of the metainfo (private, piece length, file count, creation
date, creator, comment), and the --full-links link as libtorrent's parse_magnet_uri reads it (info
hashes, name, trackers in our order with duplicates removed) and against make_magnet_uri (the
same xt set, the same dn for UTF-8 names). Usage: check_full_links.py BT2MAGNET FIXTURES_DIR
"""

import datetime
import json
import os
import subprocess
import sys
import tempfile
import urllib.parse

import libtorrent as lt

FIXTURES = [
    "libtorrent_v1.torrent", "libtorrent_hybrid.torrent", "libtorrent_v2only.torrent",
    "mktorrent_single.torrent", "mktorrent_multi_nested.torrent", "mktorrent_private_tiers.torrent",
    "mktorrent_chinese.torrent", "transmission_single.torrent", "transmission_multi.torrent",
    "handmade_gbk_name.torrent", "noncanon_info_unsorted.torrent",
]


def expected_trackers(meta):
    """announce-list tier by tier, each address once; "announce" when the list names none."""
    urls = []
    tiers = meta.get(b"announce-list")
    if isinstance(tiers, list):
        for tier in tiers:
            for url in tier if isinstance(tier, list) else [tier]:
                if isinstance(url, bytes) and url and url not in urls:
                    urls.append(url)
    announce = meta.get(b"announce")
    if not urls and isinstance(announce, bytes) and announce:
        urls.append(announce)
    return [url.decode("utf-8") for url in urls]


def expected_name(raw):
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode("gb18030", errors="replace")


def content_length(info):
    """What the content takes: every file but the padding libtorrent adds or reads."""
    files = info.files()
    return sum(files.file_size(i) for i in range(files.num_files())
               if not files.file_flags(i) & lt.file_storage.flag_pad_file)


def run(cli, *args):
    return subprocess.run([cli, *args], check=True, capture_output=True).stdout.decode("utf-8").strip()


def variants(fixtures, work):
    """The fixtures, then copies with other tracker lists and names (paths of new files)."""
    yield from (os.path.join(fixtures, name) for name in FIXTURES)
    base = lt.bdecode(open(os.path.join(fixtures, "libtorrent_v2only.torrent"), "rb").read())
    hybrid = lt.bdecode(open(os.path.join(fixtures, "libtorrent_hybrid.torrent"), "rb").read())
    v1 = lt.bdecode(open(os.path.join(fixtures, "mktorrent_single.torrent"), "rb").read())
    cases = [
        ("dup_tiers_v2", base, {b"announce": b"http://ignored.example/announce",
                                b"announce-list": [[b"udp://a.example:1/announce", b"http://b.example/x?y=1&z"],
                                                   [b"udp://a.example:1/announce", b"https://c.example/"]]}, None),
        ("announce_only_hybrid", hybrid, {b"announce": b"http://only.example:8080/announce"}, None),
        ("no_trackers_v1", v1, {}, None),
        # No "/" in it: libtorrent's torrent_info drops path separators from names.
        ("reserved_name_v1", v1, {b"announce": b"http://t.example/a"}, "a&b=c %d #e ~f+g?h'i\"j".encode()),
        ("utf8_name_v2", base, {b"announce-list": [[b"http://t.example/a"], [b"http://t.example/a"]]},
         "种子 名称 🎵".encode()),
        ("gbk_name_hybrid", hybrid, {}, "测试种子".encode("gbk")),
    ]
    for label, torrent, trackers, name in cases:
        copy = {key: value for key, value in torrent.items() if key not in (b"announce", b"announce-list")}
        copy.update(trackers)
        if name is not None:
            copy[b"info"] = {**copy[b"info"], b"name": name}
        path = os.path.join(work, label + ".torrent")
        with open(path, "wb") as stream:
            stream.write(lt.bencode(copy))
        yield path


def check(cli, path):
    problems = []
    info = lt.torrent_info(path)
    hashes = info.info_hashes()
    v1 = str(hashes.v1) if hashes.has_v1() else ""
    v2 = str(hashes.v2) if hashes.has_v2() else ""
    meta = lt.bdecode(open(path, "rb").read())
    raw_name = meta[b"info"][b"name"]
    name = expected_name(raw_name)
    total = info.total_size() if v1 else content_length(info)

    link = run(cli, path)
    wanted = "magnet:?xt=urn:btih:" + v1 if v1 else "magnet:?xt=urn:btmh:1220" + v2
    if link != wanted:
        problems.append("default link %s, libtorrent's hashes give %s" % (link, wanted))

    record = json.loads(run(cli, "--format", "json", path))
    if record.get("info_hash", "") != v1 or record.get("info_hash_v2", "") != v2:
        problems.append("json hashes %s / %s, libtorrent %s / %s"
                        % (record.get("info_hash"), record.get("info_hash_v2"), v1, v2))
    if record["total_length"] != total:
        problems.append("json total_length %d, libtorrent %d" % (record["total_length"], total))
    if record["trackers"] != expected_trackers(meta):
        problems.append("json trackers %r, wanted %r" % (record["trackers"], expected_trackers(meta)))
    # libtorrent's own reading of the rest of the metainfo (it keeps repeated trackers, so those
    # are checked above against the tiers themselves).
    theirs_meta = {"private": info.priv(), "piece_length": info.piece_length()}
    if v1:  # the files listed, padding files among them; libtorrent adds padding of its own to v2-only ones
        theirs_meta["file_count"] = info.num_files()
    if info.creation_date():
        theirs_meta["creation_date"] = datetime.datetime.fromtimestamp(
            info.creation_date(), datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    for key, raw in (("created_by", info.creator()), ("comment", info.comment())):
        if raw:  # libtorrent gives "" for one that is missing or empty
            theirs_meta[key] = raw
    for key, value in theirs_meta.items():
        if record.get(key) != value:
            problems.append("json %s %r, libtorrent %r" % (key, record.get(key), value))

    full = run(cli, "--full-links", path)
    params = lt.parse_magnet_uri(full)
    if (str(params.info_hashes.v1) if params.info_hashes.has_v1() else "") != v1:
        problems.append("full link v1 %s" % params.info_hashes.v1)
    if (str(params.info_hashes.v2) if params.info_hashes.has_v2() else "") != v2:
        problems.append("full link v2 %s" % params.info_hashes.v2)
    if params.name != name:
        problems.append("full link name %r, wanted %r" % (params.name, name))
    if list(params.trackers) != expected_trackers(meta):
        problems.append("full link trackers %r, wanted %r" % (list(params.trackers), expected_trackers(meta)))
    query = urllib.parse.parse_qs(full[len("magnet:?"):])
    if query.get("xl") != [str(total)]:
        problems.append("full link xl %r, wanted %d" % (query.get("xl"), total))

    theirs = urllib.parse.parse_qs(lt.make_magnet_uri(info)[len("magnet:?"):])
    if sorted(query["xt"]) != sorted(theirs["xt"]):
        problems.append("xt %r, make_magnet_uri %r" % (query["xt"], theirs["xt"]))
    try:
        raw_name.decode("utf-8")
        if query.get("dn") != theirs.get("dn"):
            problems.append("dn %r, make_magnet_uri %r" % (query.get("dn"), theirs.get("dn")))
    except UnicodeDecodeError:
        pass  # libtorrent shows such names with "_" for every byte it cannot read
    return problems


def main():
    cli, fixtures = sys.argv[1:3]
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        paths = list(variants(fixtures, work))
        for path in paths:
            for problem in check(cli, path):
                print("MISMATCH %s: %s" % (os.path.basename(path), problem))
                failures += 1
    print("libtorrent full links: %d torrents, %d mismatches" % (len(paths), failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
