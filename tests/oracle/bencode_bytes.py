"""Bencode helpers for making and checking test torrents byte by byte.

`encode` writes exactly what it is given: a dictionary is a list of (key, value)
pairs (class Dict), so keys may come out of order or twice. `scan` walks the
bytes and reports where each value starts and ends, so the info hash can be
taken over the bytes as they stand in the file.
"""

import hashlib


class Dict(list):
    """An ordered list of (key, value) pairs, encoded as a dictionary as is."""


def encode(value):
    if isinstance(value, int):
        return b"i%de" % value
    if isinstance(value, str):
        value = value.encode("utf-8")
    if isinstance(value, bytes):
        return b"%d:%s" % (len(value), value)
    if isinstance(value, Dict):
        return b"d" + b"".join(encode(k) + encode(v) for k, v in value) + b"e"
    if isinstance(value, list):
        return b"l" + b"".join(encode(v) for v in value) + b"e"
    raise TypeError(type(value))


class Malformed(Exception):
    """The bytes are not bencode, or a value runs past the end."""


def _digits(data, pos, stop):
    end = data.find(stop, pos)
    if end < 0:
        raise Malformed("no %r after %d" % (stop, pos))
    text = data[pos:end]
    sign = text[:1] == b"-" and stop == b"e"
    if not text[sign:].isdigit():
        raise Malformed("bad number at %d" % pos)
    return int(text), end + 1


def scan(data, pos=0):
    """Returns (kind, value, end) for the value at pos; dict values are lists of
    (key bytes, (start, end), value) so duplicates and order are kept."""
    if pos >= len(data):
        raise Malformed("runs past the end")
    lead = data[pos:pos + 1]
    if lead == b"i":
        number, end = _digits(data, pos + 1, b"e")
        return "int", number, end
    if lead.isdigit():
        size, start = _digits(data, pos, b":")
        if start + size > len(data):
            raise Malformed("string runs past the end")
        return "bytes", data[start:start + size], start + size
    if lead in (b"l", b"d"):
        items, pos = [], pos + 1
        while pos < len(data) and data[pos:pos + 1] != b"e":
            if lead == b"l":
                kind, value, pos = scan(data, pos)
                items.append((kind, value))
                continue
            kind, key, pos = scan(data, pos)
            if kind != "bytes":
                raise Malformed("dictionary key is not a string")
            start = pos
            kind, value, pos = scan(data, pos)
            items.append((key, (start, pos), (kind, value)))
        if pos >= len(data):
            raise Malformed("container runs past the end")
        return ("list" if lead == b"l" else "dict"), items, pos + 1
    raise Malformed("no value starts at %d" % pos)


def first(items, key):
    """The first (span, (kind, value)) stored under key in a scanned dictionary: what clients
    read when a key is repeated."""
    found = [(span, kv) for k, span, kv in items if k == key]
    return found[0] if found else (None, (None, None))


def info_hash_and_name(data):
    """This project's answer for a file: (the hash its link carries, raw name
    bytes). The hash is the hex SHA-1 of the raw "info" value bytes, or their
    SHA-256 for a v2-only torrent ("meta version" 2 and no "pieces"); (None, b"")
    when the file is no bencoded dictionary, is truncated, or has no dictionary
    "info"."""
    try:
        kind, items, _ = scan(data)
    except Malformed:
        return None, b""
    if kind != "dict":
        return None, b""
    span, (kind, info) = first(items, b"info")
    if kind != "dict":
        return None, b""
    _, (kind, name) = first(info, b"name")
    name = name if kind == "bytes" else b""
    info_bytes = data[span[0]:span[1]]
    _, (version_kind, version) = first(info, b"meta version")
    _, (pieces_kind, _) = first(info, b"pieces")
    if version_kind == "int" and version == 2 and pieces_kind is None:
        return hashlib.sha256(info_bytes).hexdigest(), name
    return hashlib.sha1(info_bytes).hexdigest(), name
