#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
"""Writes the seed corpus: every option combination (with stray bits too)
over the edge cases of the encoding and of trimming, at the capacities that
matter most: none, exact fill (the text's length, where the terminator takes
the last byte), exact fit (one more), one short of a unit, and SIZE_MAX.
Run it from anywhere; it rewrites fuzz/corpus."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
corpus = os.path.join(here, "corpus")

sources = {
    "mixed": bytes.fromhex("61 5c 0a 7f 80 ff 20"),
    "one-control": b"\x01",
    "backslash": b"\\",
    "two": b"ab",
    "inner-nul": b"a\x00b",
    "padded": bytes.fromhex("00 ff 20 61 ff 20 62 20 00"),
    "only-pad": bytes.fromhex("00 ff 20 00"),
    "tab": bytes.fromhex("20 09 20"),
    "fe": b"\xfe",
    "empty": b"",
    # long enough for whole words and groups of words
    "text": b"  The quick brown fox\\jumps over the lazy dog\n\x00\xff " * 3,
    "dense": bytes(range(256)),
    "pad-runs": b"\x00" * 40 + b"x" + b" " * 33 + b"\xff" * 17,
}

# name: (capacity byte 4, its parameter byte 5); see strnvisx_fuzz.h
capacities = {
    "none": (0, 0),
    "exact-fill": (2, 3),  # the text's length: the terminator replaces its last byte
    "exact-fit": (2, 4),   # one more: the text and its terminator fit
    "short-by-3": (2, 1),
    "small-1": (1, 1),
    "huge": (3, 1),        # SIZE_MAX
}

option_sets = {
    "plain": 0,
    "octal": 0x20,
    "trim": 0x40,
    "octal-trim": 0x60,
    "stray": 0x01 | 0x80 | 0x100,
    "stray-octal-trim": 0x60 | 0x9f | 0x7fff0000,
    "sign-octal": 0x20 - 0x80000000,
}


def write(name, flags, cap, src, src_place=0, dst_place=0):
    header = struct.pack("<i", flags) + bytes([cap[0], cap[1], src_place, dst_place])
    with open(os.path.join(corpus, name), "wb") as f:
        f.write(header + src)


os.makedirs(corpus, exist_ok=True)
for old in os.listdir(corpus):
    os.remove(os.path.join(corpus, old))
for oname, flags in option_sets.items():
    for cname, cap in capacities.items():
        for sname, src in sources.items():
            if oname.startswith("stray") or oname.startswith("sign"):
                if sname not in ("mixed", "padded"):
                    continue
            write(f"{oname}-{cname}-{sname}", flags, cap, src)
# Each placement of source and destination against the guard pages.
for place in (0x00, 0x10, 0x03, 0x17):
    for sname in ("text", "padded", "dense"):
        write(f"place-{place:02x}-{sname}", 0x60, capacities["exact-fill"], sources[sname],
              place, place)
# Octal, cut 3 bytes short of its exact fit: the word path's dense words end
# as near the end of dst as the room margin lets them (64-bit words), so
# that with one byte less of margin a store's last byte stays past the
# terminator.  (Found by the generated inputs of 400 bytes, a million of
# them; the replay's own are shorter and fewer.)
write("margin-room-dense", 0x20, (2, 0xac), bytes.fromhex(
    "80ff5c201f7f4141801f80ff00200a1f417fff1f0a205c7fff801f41ff5c1f41"
    "805c4141001f4141001f5c201f0a2080802080ff205c001f001f80ffff200aff"
    "80410a200a7f0a410a2041805c5c207f1f5c5c7fff41ff800a1f1f1fff1f007f"
    "7f5cff5cff7f800080000a0000205cff7fff5cff805c1f000a00ff1f1f7f200a"
    "41"))
