#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
"""Writes the seeds of the tool's framing fuzzer: each framing (one record,
records of a width, lines) with and without octal, as text, trimming, offsets, names,
a skip, a count and a destination size, from a source that can be read
again, from a pipe and from memory, over sources whose pad, lines and
escapes cross records and reads.  Run it from anywhere; it rewrites
fuzz/framing_corpus."""
import os

here = os.path.dirname(os.path.abspath(__file__))
corpus = os.path.join(here, "framing_corpus")

alternating = bytes(b"\x00 \xff"[k % 3] for k in range(200))
sources = {
    "lines": b"GET /a\tb\r\nok\n\nlast line, no newline",
    "padded-lines": b"  a \x00\n\x00\x00\n b\xff\n",
    "inner-pad": b"x" + alternating + b"y" + alternating,
    "escapes": bytes(range(256)) + b"\\\\\n",
    "empty": b"",
    "newline": b"\n",
    "utf8": "caf\u00e9 \u2192 \U0001f600\tok\n".encode() + b"\xe2\x80\xae\xc2\x9b\xed\xa0\x80\xc0\xaf"
    b"\xf4\x90\x80\x80\x1b[1m\x7f\\\xe2\x82",
}

# name: (options byte 0, width byte 1, size byte 2, runs/size/start byte 4,
# skip byte 5, count byte 6, names/pipe byte 7); see framing_fuzz.h
choices = {
    "plain": (0x00, 0, 0, 0x00, 0, 0, 0),
    "octal": (0x01, 0, 0, 0x00, 0, 0, 0),
    "octal-decoded": (0x81, 0, 0, 0x00, 0, 0, 0),
    "trim": (0x02, 0, 0, 0x00, 0, 0, 0),
    "trim-reread": (0x42, 0, 0, 0x31, 0, 0, 0),
    "trim-pipe": (0x02, 0, 0, 0x01, 0, 0, 4),
    "octal-width": (0x05, 7, 0, 0x00, 0, 0, 0),
    "octal-trim-width-offsets": (0x17, 0x83, 0, 0x02, 0, 0, 0),
    "lines-octal": (0x09, 0, 0, 0x00, 0, 0, 0),
    "lines-trim-offsets-reread": (0x5a, 0, 0, 0xf7, 0, 0, 0),
    "size": (0x21, 0, 9, 0x00, 0, 0, 0),
    "size-large": (0x23, 0, 3, 0x0b, 0, 0, 0),
    "size-zero": (0x20, 0, 0, 0x00, 0, 0, 0),
    "skip-count": (0x01, 0, 0, 0x00, 3, 0x85, 0),
    "skip-count-width-offsets-names": (0x15, 4, 0, 0x00, 5, 0x8b, 1),
    "skip-lines-trim-reread": (0x4b, 0, 0, 0x52, 0x81, 0, 0),
    "count-trim-pipe": (0x13, 0, 0, 0x02, 0, 0x81, 6),
    "names-octal-decoded": (0x81, 0, 0, 0x00, 0, 0, 1),
    "skip-past-the-end": (0x10, 0, 0, 0x00, 0xff, 0, 5),
    "text": (0x00, 0, 0, 0x00, 0, 0, 8),
    "text-decoded": (0x80, 0, 0, 0x00, 0, 0, 8),
    "text-width-names": (0x04, 3, 0, 0x00, 0, 0, 9),
    "text-lines-trim-pipe": (0x0a, 0, 0, 0x01, 0, 0, 0xc),
    "text-size": (0x21, 0, 11, 0x00, 0, 0, 8),
    "text-trim-reread-skip": (0x42, 0, 0, 0x31, 2, 0x85, 8),
}

os.makedirs(corpus, exist_ok=True)
for f in os.listdir(corpus):
    os.remove(os.path.join(corpus, f))
for sname, src in sources.items():
    for cname, (opts, width, size, extra, skip, count, more) in choices.items():
        with open(os.path.join(corpus, cname + "-" + sname), "wb") as f:
            f.write(bytes([opts, width, size, len(sname), extra, skip, count, more]) + src)
