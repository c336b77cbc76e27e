#!/usr/bin/python3
"""Peak memory and time of `bt2magnet -j 1 FILE` on very large and hostile torrents, beside
libtorrent's torrent_info on the same files.

Usage: huge_torrent_bench.py BT2MAGNET [--cache DIR] [--runs N] [--only NAME,...]

The files are made on demand (about 450 MB in all) and kept in DIR for the next run:
- five torrents of nearly 64 MiB whose info dictionary holds tens of millions of one small value
  (empty strings, integers, empty lists, empty dictionaries) or a dictionary of five million keys;
- a real-looking torrent listing 1,000,000 files (about 45 MB), and one of 2,000,000 files with
  short names (about 60 MB);
- a torrent of 200,000 trackers (about 4 MB, every tenth a repeat), read with `--full-links`,
  which lists each tracker once.
Peak memory is GNU time's "Maximum resident set size"; bt2magnet's time is the whole run's. For libtorrent the time is that of torrent_info() alone, its
load limits raised so that it reads every file; its peak includes the Python interpreter, whose
own share after importing libtorrent is shown as "base".
"""

import argparse
import hashlib
import os
import statistics
import subprocess
import sys
import tempfile

LIMIT = 64 * 1024 * 1024  # the largest torrent bt2magnet reads
MIB = 1024 * 1024


def info_holding(junk: bytes) -> bytes:
    """A single-file torrent whose info dictionary carries `junk` under the key "junk"."""
    return (b"d4:infod4:junk" + junk + b"6:lengthi1e4:name4:test12:piece lengthi16384e6:pieces20:" +
            bytes(20) + b"ee")


def filled(item: bytes, open_: bytes = b"l", close: bytes = b"e") -> bytes:
    room = LIMIT - len(info_holding(open_ + close))
    return info_holding(open_ + item * (room // len(item)) + close)


def many_keys() -> bytes:
    # Keys k0000000, k0000001, ... in order, each with the value 0, as many as fit.
    entry = len(b"8:k0000000i0e")
    count = (LIMIT - len(info_holding(b"de"))) // entry
    return info_holding(b"d" + b"".join(b"8:k%07di0e" % i for i in range(count)) + b"e")


def million_files() -> bytes:
    # 1,000,000 files of 1 KiB to 257 KiB in 1,000 folders, 1 MiB pieces: a big photo archive.
    parts = [b"d8:announce30:http://tracker.example.org/ann4:infod5:filesl"]
    total = 0
    for i in range(1_000_000):
        length = 1024 + (i * 7919) % (256 * 1024)
        total += length
        folder = b"d%03d" % (i // 1000)
        name = b"f%06d.jpg" % i
        parts.append(b"d6:lengthi%de4:pathl%d:%s%d:%see" % (length, len(folder), folder, len(name), name))
    piece_length = 1024 * 1024
    pieces = (total + piece_length - 1) // piece_length
    digest = hashlib.sha1(b"piece").digest()
    parts.append(b"e4:name7:archive12:piece lengthi%de6:pieces%d:" % (piece_length, pieces * 20))
    parts.append(digest * pieces)
    parts.append(b"ee")
    return b"".join(parts)


def two_million_files() -> bytes:
    # 2,000,000 files of 1 to 9 bytes with names of 8 letters: about as many files as fit under the limit.
    parts = [b"d4:infod5:filesl"]
    total = 0
    for i in range(2_000_000):
        length = 1 + i % 9
        total += length
        parts.append(b"d6:lengthi%de4:pathl8:f%07dee" % (length, i))
    piece_length = 1 << 22
    pieces = (total + piece_length - 1) // piece_length
    parts.append(b"e4:name5:small12:piece lengthi%de6:pieces%d:" % (piece_length, pieces * 20))
    parts.append(bytes(20 * pieces))
    parts.append(b"ee")
    return b"".join(parts)


def many_trackers():
    # 200,000 one-address tiers; every tenth names an address of an earlier tier again.
    tiers = []
    for i in range(200_000):
        url = b"http://t%06d/a" % (i // 2 if i % 10 == 9 else i)
        tiers.append(b"l%d:%se" % (len(url), url))
    return (b"d8:announce30:http://tracker.example.org/ann13:announce-listl" + b"".join(tiers) + b"e" +
            info_holding(b"0:")[1:])


# (title, cache name, maker, options given to bt2magnet besides -j 1)
SHAPES = [
    ("64 MiB of empty strings (0:)", "strings", lambda: filled(b"0:"), []),
    ("64 MiB of integers (i0e)", "integers", lambda: filled(b"i0e"), []),
    ("64 MiB of empty lists (le)", "lists", lambda: filled(b"le"), []),
    ("64 MiB of empty dictionaries (de)", "dicts", lambda: filled(b"de"), []),
    ("dictionary of 5 million keys", "keys", many_keys, []),
    ("1,000,000-file torrent", "files", million_files, []),
    ("2,000,000-file torrent, short names", "files2m", two_million_files, []),
    ("200,000 trackers, --full-links", "trackers", many_trackers, ["--full-links"]),
]

LIBTORRENT = r"""
import resource, sys, time
import libtorrent as lt
base = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
limits = {"max_buffer_size": 128 << 20, "max_pieces": 1 << 26, "max_decode_depth": 1000,
          "max_decode_tokens": 1 << 28}
start = time.perf_counter()
try:
    info = lt.torrent_info(sys.argv[1], limits)
    outcome = str(info.info_hash())
except RuntimeError as error:
    outcome = "refused: " + str(error)
print(time.perf_counter() - start, base, outcome, sep="\t")
"""


def run(command):
    """Runs a command under GNU time, its output caught; gives (seconds, peak KiB, stdout, stderr).
    GNU time forks the command from its own small process: a child forked straight from this
    one would start with this process's high-water mark as its peak."""
    with tempfile.NamedTemporaryFile() as usage, tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        subprocess.run(["/usr/bin/time", "-o", usage.name, "-f", "%e %M", *command], stdout=out, stderr=err,
                       check=False)
        seconds, peak = usage.read().split()
        out.seek(0)
        err.seek(0)
        return float(seconds), int(peak), out.read().decode(errors="replace"), err.read().decode(errors="replace")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bt2magnet")
    parser.add_argument("--cache", default=os.path.join(tempfile.gettempdir(), "bt2magnet-huge-torrents"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--only", help="comma-separated cache names of the shapes to run (default: all)")
    options = parser.parse_args()
    chosen = options.only.split(",") if options.only else [name for _, name, _, _ in SHAPES]
    os.makedirs(options.cache, exist_ok=True)

    print(f"Median time and largest peak of {options.runs} runs; bound = 4 x size + 32 MiB; "
          f"faster and memory: libtorrent's time and peak over bt2magnet's")
    within_bound = True
    million = None
    print(f"{'file':36} {'size':>8} | {'bt2magnet':>8} {'peak':>8} {'bound':>8} | "
          f"{'libtorrent':>10} {'peak':>8} {'base':>6} | {'faster':>6} {'memory':>6}")
    for title, name, make, extra in SHAPES:
        if name not in chosen:
            continue
        path = os.path.join(options.cache, name + ".torrent")
        if not os.path.exists(path):
            with open(path + ".part", "wb") as out:
                out.write(make())
            os.replace(path + ".part", path)
        size = os.path.getsize(path)

        ours = [run([options.bt2magnet, "-j", "1", *extra, path]) for _ in range(options.runs)]
        ours_time = statistics.median(r[0] for r in ours)
        ours_peak = max(r[1] for r in ours) / 1024
        outcome = ours[0][2].strip() or ours[0][3].strip()
        theirs = [run(["/usr/bin/python3", "-c", LIBTORRENT, path]) for _ in range(options.runs)]
        fields = [r[2].strip().split("\t") for r in theirs]
        their_time = statistics.median(float(f[0]) for f in fields)
        their_peak = max(r[1] for r in theirs) / 1024
        their_base = int(fields[0][1]) / 1024
        bound = 4 * size / MIB + 32
        print(f"{title:36} {size / MIB:6.1f}Mi | {ours_time:7.2f}s {ours_peak:6.0f}Mi {bound:6.0f}Mi | "
              f"{their_time:9.2f}s {their_peak:6.0f}Mi {their_base:4.0f}Mi | "
              f"{their_time / ours_time:5.1f}x {their_peak / ours_peak:5.1f}x")
        print(f"{'':36}   bt2magnet: {outcome[:70]}")
        print(f"{'':36}   libtorrent: {fields[0][2][:70]}")
        within_bound = within_bound and ours_peak <= bound
        if name == "files":
            speed = their_time / ours_time
            share = ours_peak / their_peak
            million = (f"1,000,000 files: {speed:.1f}x libtorrent's speed (target at least 2x: "
                       f"{'met' if speed >= 2 else 'NOT met'}), {share:.2f} of its peak memory "
                       f"(target at most 0.5: {'met' if share <= 0.5 else 'NOT met'})")
    print(f"bt2magnet's peak within 4 x size + 32 MiB on every file: {'met' if within_bound else 'NOT met'}")
    if million:
        print(million)
    if not options.only or "names" in options.only.split(","):
        huge_names(options)
    return 0


def named_torrent(name: bytes) -> bytes:
    return (b"d4:infod6:lengthi1e4:name%d:%s12:piece lengthi16384e6:pieces20:" % (len(name), name) + bytes(20) +
            b"ee")


FORMATS = [("links", []), ("named", ["--format", "named"]), ("tsv", ["--format", "tsv"]),
           ("json", ["--format", "json"]), ("--full-links", ["--full-links"]),
           ("named full-link export", ["--export", "/dev/null", "--names", "--full-links"])]


def huge_names(options) -> bool:
    """Each output format on a torrent whose name fills nearly 64 MiB (control bytes, and bytes that
    are not UTF-8, decoded from GB18030 for display), and 32 files with 16 MiB names in one run."""
    overhead = len(named_torrent(b""))
    room = LIMIT - overhead - 8
    shapes = [("64 MiB name of control bytes", "name_controls", lambda: named_torrent(bytes(1 + i % 31 for i in range(room)))),
              ("64 MiB name not UTF-8 (0xff)", "name_ff", lambda: named_torrent(b"\xff" * room))]
    within = True
    print(f"{'name':32} {'format':24} {'time':>8} {'peak':>8} {'bound':>8}")
    for title, name, make in shapes:
        path = os.path.join(options.cache, name + ".torrent")
        if not os.path.exists(path):
            with open(path + ".part", "wb") as out:
                out.write(make())
            os.replace(path + ".part", path)
        bound = 4 * os.path.getsize(path) / MIB + 32
        for label, arguments in FORMATS:
            runs = [run([options.bt2magnet, "-j", "1", *arguments, path]) for _ in range(options.runs)]
            seconds = statistics.median(r[0] for r in runs)
            peak = max(r[1] for r in runs) / 1024
            within = within and peak <= bound
            print(f"{title:32} {label:24} {seconds:7.2f}s {peak:6.0f}Mi {bound:6.0f}Mi")
    folder = os.path.join(options.cache, "large_names")
    if not os.path.isdir(folder):
        os.makedirs(folder + ".part", exist_ok=True)
        for i in range(32):
            with open(os.path.join(folder + ".part", f"{i:02d}.torrent"), "wb") as out:
                out.write(named_torrent(b"%02d" % i + b"n" * (16 * MIB - 2)))
        os.replace(folder + ".part", folder)
    one = max(run([options.bt2magnet, os.path.join(folder, "00.torrent")])[1] for _ in range(options.runs)) / 1024
    for jobs in ("1", "2"):
        runs = [run([options.bt2magnet, "-j", jobs, folder]) for _ in range(options.runs)]
        peak = max(r[1] for r in runs) / 1024
        print(f"32 files with 16 MiB names, -j {jobs}: {statistics.median(r[0] for r in runs):.2f}s, peak {peak:.0f}Mi "
              f"(one of them alone: {one:.0f}Mi; target at most twice that: {'met' if peak <= 2 * one else 'NOT met'})")
    print(f"peak within 4 x size + 32 MiB in every format: {'met' if within else 'NOT met'}")
    return within


if __name__ == "__main__":
    sys.exit(main())
