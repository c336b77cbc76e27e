#!/usr/bin/python3
"""Writes the seed corpora in fuzz/corpus/. Usage: fuzz/make_seeds.py PATH_TO_BT2MAGNET

The bencode snippets, texts and pages are written here; torrents are copied from tests/fixtures/;
the encrypted link files come from `bt2magnet --export` itself. Running it again gives the same files.
"""

import os
import shutil
import subprocess
import sys
import tempfile

FUZZ = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(FUZZ)
FIXTURES = os.path.join(ROOT, "tests", "fixtures")

# Odd forms the decoder must take or refuse without harm.
BENCODE = {
    "int_leading_zero": b"i042e",
    "list_int_leading_zero": b"li042ei7ee",
    "int_space_sign_tail": b"li \t+7eei-0ei12xye",
    "int_64_bit_min": b"i-9223372036854775808e",
    "int_64_bit_max_plus_1": b"i9223372036854775808e",
    "int_past_64_bits": b"i184467440737095516154e",
    "string_length_leading_zero": b"03:abc",
    "string_length_past_input": b"4294967295:",
    "list_cut_in_string": b"l2:..0",
    "dict_cut_after_key": b"d3:foo",
    "dict_cut_in_nested_lists": b"d1:xllli",
    "dict_key_then_end": b"d1:ae",
    "dict_keys_unsorted": b"d1:b0:1:a0:e",
    "dict_keys_zero_byte_and_space": b"d2:a\x00i1e2:a i2ee",
    "empty_values": b"ld0:0:ele0:e",
    "info_twice": b"d4:infod1:ai1ee4:infod1:bi2eee",
    "info_cut": b"d4:infod1:al",
    "info_not_dict": b"d4:infoli1eee",
    "trailing_bytes": b"d1:ai1eei7e4:tail",
    "long_strings_shared": b"d4:infod6:pieces1040:" + bytes(range(256)) * 4 + b"\0" * 16 + b"e4:tail1024:" + b"t" * 1024 + b"e",
    "nest_512_lists": b"l" * 512 + b"e" * 512,
    "nest_600_lists": b"l" * 600 + b"e" * 600,
    "nest_600_dicts": b"d1:a" * 600 + b"e" * 600,
}

# Small torrents: real ones made by three tools, hand-made variants, and broken ones.
TORRENTS = {
    "decode_atom_fuzz": ["mktorrent_single.torrent", "noncanon_dup_info.torrent"],
    "torrent_file_fuzz": [
        "mktorrent_single.torrent", "mktorrent_multi_nested.torrent", "mktorrent_chinese.torrent",
        "transmission_single.torrent", "libtorrent_v1.torrent", "handmade_gbk_name.torrent",
        "noncanon_dup_info.torrent", "noncanon_info_unsorted.torrent", "noncanon_trailing_garbage.torrent",
        "info_is_list.torrent", "no_info.torrent", "bad_truncated_in_pieces.torrent", "bad_truncated_before_final_e.torrent",
        "handmade_symlink_and_pad.torrent", "handmade_v2_empty_file.torrent", "invalid_pieces_count.torrent",
        "invalid_symlink_path_not_strings.torrent", "invalid_v2_pieces_root_missing.torrent",
    ],
}

TEXTS = {
    "utf8_chinese": "测试种子 中文名".encode("utf-8"),
    "utf8_mixed": "[Café] 노래 🎵 \u0080\uffff\U0010ffff".encode("utf-8"),
    "utf8_zero_byte": b"a\x00b",
    "gbk_chinese": "测试种子 中文名".encode("gb18030"),
    "gb18030_four_byte": "🎵 \u0080 é".encode("gb18030"),
    "gb18030_cut": b"\xb2\xe2\x81\x30",
    "invalid_utf8": b"\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80 \xe6\xb5",
    "invalid_gb18030": b"\x80\xff\x81\x20\x81\x30\x81",
}

# Notice and banner pages: GBK text, CR LF splits around two- and four-byte characters, addresses
# on both sides of the link checks, and the leading bytes of accepted pictures
# and the markers of a JPEG.
BANNER = {
    "notice_gbk_then_zero": "公告\r\n第二行".encode("gbk") + b"\x00after",
    "banner_two_pieces": b"http://notice.example/banner.bmp\r\nhttp://example.com/click?id=7",
    "banner_lead_byte_takes_cr": b"A\xb0\r\nB\r\n\xfe",
    "banner_four_byte_char": "🎵".encode("gb18030") + b"\r\nhttps://[::1]:8080/x",
    "banner_empty_pieces": b"\r\n\r\n\r",
    "banner_user_info": b"http://x.example/p.gif\r\nhttp://user@evil.example/",
    "link_backslash_host": b"http://evil.example\\@example.com/",
    "link_upper_case_port": b"HTTPS://Example.COM:65535/#top",
    "link_longest": b"http://example.com/" + b"a" * (2048 - 19),
    "picture_bmp": b"BM6\x10\x00\x00",
    "picture_pcx": b"\x0a\x05\x01\x08",
    # JPEG markers: a frame, a comment holding 0xFF 0xDA, scans with stuffed bytes, a restart and
    # fill bytes in their data, and a scan header cut short.
    "picture_jpeg_scans": b"\xff\xd8\xff\xc2\x00\x0b\x08\x00\x10\x00\x10\x01\x01\x11\x00"
                          b"\xff\xfe\x00\x04\xff\xda"
                          + b"\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00\x12\xff\x00\xff\xd0\x34\xff\xff" * 3
                          + b"\xff\xda\x00\x40\x01",
}

# (password exported with, password typed, --names) for each link file made from two fixtures.
LINK_FILES = {
    "ascii_password": ("secret", "secret", False),
    "chinese_password_names": ("密码口令", "密码口令", True),
    "latin_password_names": ("Pässwörd ÿ", "Pässwörd ÿ", True),
    "wrong_password": ("secret", "Secret", False),  # decrypts to noise with zero bytes in it
}


# A torrent whose "pieces" is long enough to be shared with the file buffer instead of copied.
LONG_PIECES = (b"d8:announce30:http://tracker.example.com/ann4:infod6:lengthi3407872e4:name9:long.data"
               b"12:piece lengthi65536e6:pieces1040:" + bytes(range(256)) * 4 + b"\x01" * 16 + b"ee")


def write(harness, name, data):
    folder = os.path.join(FUZZ, "corpus", harness)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def export_link_file(cli, password, names, work):
    torrents = [os.path.join(FIXTURES, name) for name in ("mktorrent_single.torrent", "mktorrent_chinese.torrent")]
    with open(os.path.join(work, "password"), "w", encoding="utf-8") as out:
        out.write(password + "\n")
    target = os.path.join(work, "links.txt")
    command = [cli, "--export", target, "--password-file", os.path.join(work, "password")]
    subprocess.run(command + (["--names"] if names else []) + torrents, check=True, capture_output=True)
    with open(target, "rb") as source:
        return source.read()


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    cli = os.path.abspath(sys.argv[1])
    for name, data in BENCODE.items():
        write("decode_atom_fuzz", name, data)
    for harness, names in TORRENTS.items():
        for name in names:
            os.makedirs(os.path.join(FUZZ, "corpus", harness), exist_ok=True)
            shutil.copyfile(os.path.join(FIXTURES, name), os.path.join(FUZZ, "corpus", harness, name))
    write("torrent_file_fuzz", "long_pieces.torrent", LONG_PIECES)
    for name, data in TEXTS.items():
        write("text_encoding_fuzz", name, data)
    for name, data in BANNER.items():
        write("banner_page_fuzz", name, data)
    with tempfile.TemporaryDirectory() as work:
        for name, (password, typed, names) in LINK_FILES.items():
            key = typed.encode("utf-8")
            write("decrypt_fuzz", name, bytes([len(key)]) + key + export_link_file(cli, password, names, work))


if __name__ == "__main__":
    main()
