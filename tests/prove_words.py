#!/usr/bin/python3
# SPDX-License-Identifier: BSD-2-Clause
"""Proves the word primitives of lib/libkern/strnvisx_word.h, and the two
formulas of strnvisx.cpp that build units (octal_escape, and put_dense_words'
lanes), with Z3, for 32- and 64-bit words.

    prove_words.py            every claim, for both word sizes
    prove_words.py --broken   each formula broken in turn: passes only when
                              the claim aimed at it fails, with a counterexample

A word's lane i is bits 8i..8i+7, and it is the i-th byte in memory order:
where the routine needs a byte's place, it takes the word as first_low gives
it, the first byte lowest on either byte order (word_test.cpp checks that,
and the helpers as compiled against the same per-byte claims, on each
target).  The tests that only tell whether some byte is marked hold on
either order.  Each claim is
stated per byte, over the lanes, with nothing taken from the formulas.  Z3
either proves a claim for every word or gives a word for which it fails.

The formulas are restated by hand, not parsed out of the header: the comment
above each names the helper and quotes the expression it restates.  Exit
status 0 when everything holds, 1 on any failure, 77 when Z3 is not installed
(1 under CI=true, where a skip would hide the proofs).
"""
import os
import sys
import time

try:
    import z3
except ImportError:
    print("prove_words: Z3 for Python is not installed (apt-get install python3-z3)")
    sys.exit(1 if os.environ.get("CI") == "true" else 77)

BACKSLASH = 0x5C
SIZES = (4, 8)  # bytes per word


class Word:
    """The constants of one word size, as in the header."""

    def __init__(self, size):
        self.W = size
        self.bits = 8 * size
        self.ones = z3.BitVecVal(int("01" * size, 16), self.bits)
        self.highs = z3.BitVecVal(int("80" * size, 16), self.bits)

    def val(self, n):
        return z3.BitVecVal(n, self.bits)

    def repeat_byte(self, b):
        return self.val(int(("%02x" % b) * self.W, 16))

    def var(self, name):
        return z3.BitVec(name, self.bits)

    def lane(self, w, i):
        return z3.Extract(8 * i + 7, 8 * i, w)

    def marked(self, m, i):
        return z3.Extract(8 * i + 7, 8 * i + 7, m) == 1

    def bswap(self, w):
        return z3.Concat(*[self.lane(w, i) for i in range(self.W)])


# The formulas.  Each takes the word size and a word; the ones built on other
# helpers call them through f, so that a broken helper breaks its users too.

# escape_bits<Octal>(w): bs = w ^ repeat_byte(backslash), then
#   Octal:     (w - repeat_byte(0x20)) | (bs - ones)
#   not Octal: (bs - ones) & ~bs
# the caller masking with highs.
def escape_bits_octal(k, f, w):
    bs = w ^ k.repeat_byte(BACKSLASH)
    return ((w - k.repeat_byte(0x20)) | (bs - k.ones)) & k.highs


def escape_bits_plain(k, f, w):
    bs = w ^ k.repeat_byte(BACKSLASH)
    return (bs - k.ones) & ~bs & k.highs


# maybe_backslash_bits(w): ((w & ~highs) ^ repeat_byte(backslash)) - ones
def maybe_backslash_bits(k, f, w):
    return ((w & ~k.highs) ^ k.repeat_byte(BACKSLASH)) - k.ones


# pad_misfits(w): top = w & highs; high_bytes = (top - (top >> 7)) | top;
#   (w ^ high_bytes) & (~repeat_byte(0x20) | high_bytes)
def pad_misfits(k, f, w):
    top = w & k.highs
    high_bytes = (top - z3.LShR(top, 7)) | top
    return (w ^ high_bytes) & (~k.repeat_byte(0x20) | high_bytes)


# printable_marks(w): ((w & ~highs) + repeat_byte(0x60)) & ~w & highs
def printable_marks(k, f, w):
    return ((w & ~k.highs) + k.repeat_byte(0x60)) & ~w & k.highs


# nul_or_space_only(w): (w & ~repeat_byte(0x20)) == 0
def nul_or_space_only(k, f, w):
    return (w & ~k.repeat_byte(0x20)) == 0


# put_dense_words' three words for a word f, its first byte lowest (strnvisx.cpp):
#   keep = (printable_marks(f) >> 7) * 0xff
#   first = (f ^ repeat_byte(backslash)) & keep
#   length = repeat_byte(4) - (keep & repeat_byte(3))
def unit_lanes(k, f, w):
    keep = z3.LShR(f["printable_marks"](k, f, w), 7) * 0xFF
    first = (w ^ k.repeat_byte(BACKSLASH)) & keep
    length = k.repeat_byte(4) - (keep & k.repeat_byte(3))
    return first, length


# octal_escape(b): ((b * 0x01002004) & 0x07070300) | 0x3030305c, in 32 bits
# (strnvisx.cpp); its lane 0 is the backslash, lanes 1 to 3 the digits.
def octal_escape(k, f, b):
    b32 = z3.ZeroExt(24, b)
    return ((b32 * 0x01002004) & 0x07070300) | 0x3030305C


FORMULAS = {
    "escape_bits<true>": escape_bits_octal,
    "escape_bits<false>": escape_bits_plain,
    "maybe_backslash_bits": maybe_backslash_bits,
    "pad_misfits": pad_misfits,
    "printable_marks": printable_marks,
    "nul_or_space_only": nul_or_space_only,
    "put_dense_words' lanes": unit_lanes,
    "octal_escape": octal_escape,
}


# The per-byte claims: what the routine needs of each byte, from its
# definition alone.

def needs_escape(b, octal):
    if octal:
        return z3.Or(b == BACKSLASH, z3.ULT(b, 0x20), z3.UGT(b, 0x7F))
    return b == BACKSLASH


def is_pad(b):
    return z3.Or(b == 0x00, b == 0x20, b == 0xFF)


def mark_byte(cond):
    return z3.If(cond, z3.BitVecVal(0x80, 8), z3.BitVecVal(0, 8))


def lowest_mark_at(k, m, i):
    return z3.And(k.marked(m, i), *[z3.Not(k.marked(m, j)) for j in range(i)])


# Each claim builds (statement, free words, values shown with a counterexample)
# for one word size.

def claim_escape_none(octal):
    name = "escape_bits<true>" if octal else "escape_bits<false>"

    def claim(k, f):
        w = k.var("w")
        m = f[name](k, f, w)
        none = z3.And([z3.Not(needs_escape(k.lane(w, i), octal)) for i in range(k.W)])
        return (m == 0) == none, [w], [(name, m)]

    return claim


def claim_escape_first(octal):
    name = "escape_bits<true>" if octal else "escape_bits<false>"

    def claim(k, f):
        w = k.var("w")
        m = f[name](k, f, w)
        per_lane = []
        for i in range(k.W):
            first = z3.And(needs_escape(k.lane(w, i), octal),
                           *[z3.Not(needs_escape(k.lane(w, j), octal)) for j in range(i)])
            per_lane.append(lowest_mark_at(k, m, i) == first)
        return z3.And(per_lane), [w], [(name, m)]

    return claim


# Per byte, not as marks.
def claim_pad_misfits_exact(k, f):
    w = k.var("w")
    v = f["pad_misfits"](k, f, w)
    return (z3.And([(k.lane(v, i) != 0) == z3.Not(is_pad(k.lane(w, i))) for i in range(k.W)]),
            [w], [("pad_misfits", v)])


# A block's eight words, and the formula named ORed over them, as the block
# tests do.
def block_or(k, f, name):
    ws = [k.var("w%d" % i) for i in range(8)]
    ored = f[name](k, f, ws[0])
    for w in ws[1:]:
        ored = ored | f[name](k, f, w)
    return ws, ored


# The exact block test of pad: the words' misfits ORed, then tested once.
def claim_pad_misfits_block(k, f):
    ws, ored = block_or(k, f, "pad_misfits")
    all_pad = z3.And([is_pad(k.lane(w, i)) for w in ws for i in range(k.W)])
    return (ored == 0) == all_pad, ws, [("OR of pad_misfits", ored)]


def claim_printable_exact(k, f):
    w = k.var("w")
    m = f["printable_marks"](k, f, w)
    return (z3.And([k.lane(m, i) == mark_byte(z3.And(z3.UGE(k.lane(w, i), 0x20),
                                                      z3.ULE(k.lane(w, i), 0x7F)))
                    for i in range(k.W)]),
            [w], [("printable_marks", m)])


def no_backslash(k, w):
    return z3.And([k.lane(w, i) != BACKSLASH for i in range(k.W)])


# The cheap block test without octal: the words' values ORed, then masked
# once; a block is eight words.
def claim_maybe_backslash_block(k, f):
    ws, ored = block_or(k, f, "maybe_backslash_bits")
    return (z3.Implies(ored & k.highs == 0, z3.And([no_backslash(k, w) for w in ws])),
            ws, [("OR of maybe_backslash_bits & highs", ored & k.highs)])


# The exact block test under octal: escape_bits<true> ORed over a block, 0
# exactly when no byte of any word needs an escape.
def claim_octal_block(k, f):
    ws, ored = block_or(k, f, "escape_bits<true>")
    none = z3.And([z3.Not(needs_escape(k.lane(w, i), True)) for w in ws for i in range(k.W)])
    return (ored == 0) == none, ws, [("OR of escape_bits<true>", ored)]


def claim_nul_or_space_only(k, f):
    w = k.var("w")
    only = z3.And([z3.Or(k.lane(w, i) == 0x00, k.lane(w, i) == 0x20) for i in range(k.W)])
    r = f["nul_or_space_only"](k, f, w)
    return r == only, [w], [("nul_or_space_only", r)]


# Dense units: in a word with no backslash, each unit is its byte's escape
# with the first byte changed as first's lane says, and as long as length's
# lane says: the byte itself, 1 long, where octal copies it, else the escape,
# 4 long.
def claim_unit_lanes(k, f):
    w = k.var("w")
    first, length = f["put_dense_words' lanes"](k, f, w)
    per_lane = []
    for i in range(k.W):
        b = k.lane(w, i)
        copied = z3.And(z3.UGE(b, 0x20), z3.ULE(b, 0x7F))
        unit0 = z3.BitVecVal(BACKSLASH, 8) ^ k.lane(first, i)
        per_lane.append(z3.If(copied, z3.And(unit0 == b, k.lane(length, i) == 1),
                              z3.And(k.lane(first, i) == 0, k.lane(length, i) == 4)))
    return (z3.Implies(no_backslash(k, w), z3.And(per_lane)), [w],
            [("first", first), ("length", length)])


# The escape of every byte: a backslash and its three octal digits, most
# significant first.  The same for both word sizes.
def claim_octal_escape(k, f):
    b = z3.BitVec("b", 8)
    e = f["octal_escape"](k, f, b)
    digit = lambda v: z3.ZeroExt(5, v) + 0x30
    want = z3.Concat(digit(z3.Extract(2, 0, b)), digit(z3.Extract(5, 3, b)),
                     z3.ZeroExt(6, z3.Extract(7, 6, b)) + 0x30, z3.BitVecVal(BACKSLASH, 8))
    return e == want, [b], [("octal_escape", e)]


CLAIMS = [
    ("no escape exactly when escape_bits<false> is 0", claim_escape_none(False)),
    ("no escape exactly when escape_bits<true> is 0", claim_escape_none(True)),
    ("lowest mark of escape_bits<false> is the first backslash", claim_escape_first(False)),
    ("lowest mark of escape_bits<true> is the first byte to escape", claim_escape_first(True)),
    ("the OR of escape_bits<true> over a block is 0 exactly when no byte needs an escape",
     claim_octal_block),
    ("the OR of maybe_backslash_bits over a block is 0 only without a backslash",
     claim_maybe_backslash_block),
    ("pad_misfits is nonzero in exactly the bytes that are not pad", claim_pad_misfits_exact),
    ("the OR of pad_misfits over a block is 0 exactly when it is all pad",
     claim_pad_misfits_block),
    ("printable_marks marks exactly the bytes from 0x20 to 0x7f", claim_printable_exact),
    ("nul_or_space_only exactly when every byte is NUL or space", claim_nul_or_space_only),
    ("put_dense_words' lanes give each byte its unit's first byte and length", claim_unit_lanes),
    ("octal_escape is a backslash and three octal digits", claim_octal_escape),
]


class Recorder(dict):
    """The formulas, noting which ones a claim uses."""

    def __init__(self, formulas):
        super().__init__(formulas)
        self.used = set()

    def __getitem__(self, name):
        self.used.add(name)
        return super().__getitem__(name)


# Counterexamples show each word as its bytes lie in memory, the first (the
# lowest lane) first, as the routine would read them from its source.
def memory_order(k, value):
    return " ".join("%02x" % ((value >> (8 * i)) & 0xFF) for i in range(k.W))


def check(claim, size, formulas, only_using=None):
    """None when the claim holds, else the counterexample as text.  With
    only_using, a claim that does not use that formula is not solved: "unused"."""
    k = Word(size)
    f = Recorder(formulas)
    statement, words, shown = claim(k, f)
    if only_using is not None and only_using not in f.used:
        return "unused"
    s = z3.Solver()
    s.add(z3.Not(statement))
    r = s.check()
    if r == z3.unsat:
        return None
    if r != z3.sat:
        return "Z3 gave no answer (%s)" % r
    model = s.model()
    parts = []
    for w in words:
        value = model.eval(w, model_completion=True)
        parts.append("%s = %s" % (w, memory_order(k, value.as_long())))
    for label, e in shown:
        value = model.eval(e, model_completion=True)
        if z3.is_bool(e):
            parts.append("%s = %s" % (label, z3.is_true(value)))
        else:
            parts.append("%s = %s" % (label, memory_order(k, value.as_long())))
    return "; ".join(parts)


def prove_all(quiet=False):
    start = time.monotonic()
    failed = 0
    for size in SIZES:
        for what, claim in CLAIMS:
            why = check(claim, size, FORMULAS)
            if why is None:
                if not quiet:
                    print("proven, %d-bit: %s" % (8 * size, what))
            else:
                failed += 1
                print("FAILED, %d-bit: %s\n    counterexample, bytes in memory order: %s"
                      % (8 * size, what, why))
    took = time.monotonic() - start
    total = len(SIZES) * len(CLAIMS)
    if failed:
        print("prove_words: %d of %d claims FAILED (%.2f s)" % (failed, total, took))
        return 1
    print("prove_words: all %d claims proven for 32- and 64-bit words in %.2f s" % (total, took))
    return 0


# The broken formulas: each a fault that a claim must catch, with the claim
# meant to catch it.  Built over the formulas above, so each differs from the
# header's in the one way its description says.

def _plain_without_not_bs(k, f, w):
    bs = w ^ k.repeat_byte(BACKSLASH)
    return (bs - k.ones) & k.highs


def _plain_wrong_backslash(k, f, w):
    bs = w ^ k.repeat_byte(0x5D)
    return (bs - k.ones) & ~bs & k.highs


def _octal_with(low):
    def formula(k, f, w):
        bs = w ^ k.repeat_byte(BACKSLASH)
        return ((w - k.repeat_byte(low)) | (bs - k.ones)) & k.highs
    return formula


def _octal_without_backslash(k, f, w):
    return (w - k.repeat_byte(0x20)) & k.highs


def _byte_reversed(formula):
    def broken(k, f, w):
        return formula(k, f, k.bswap(w))
    return broken


def _misfits_without_smear(k, f, w):
    top = w & k.highs
    return (w ^ top) & (~k.repeat_byte(0x20) | top)


def _misfits_keeping_space_bit(k, f, w):
    top = w & k.highs
    high_bytes = (top - z3.LShR(top, 7)) | top
    return w ^ high_bytes


def _maybe_backslash_wrong_byte(k, f, w):
    return ((w & ~k.highs) ^ k.repeat_byte(0x5B)) - k.ones


def _maybe_backslash_adding(k, f, w):
    return ((w & ~k.highs) ^ k.repeat_byte(BACKSLASH)) + k.ones


def _nul_or_space_wider(k, f, w):
    return (w & ~k.repeat_byte(0x30)) == 0


def _printable_adding(add):
    def broken(k, f, w):
        return ((w & ~k.highs) + k.repeat_byte(add)) & ~w & k.highs
    return broken


def _printable_without_not_w(k, f, w):
    return ((w & ~k.highs) + k.repeat_byte(0x60)) & k.highs


def _lanes_keep_not_spread(k, f, w):
    keep = z3.LShR(f["printable_marks"](k, f, w), 7)
    return (w ^ k.repeat_byte(BACKSLASH)) & keep, k.repeat_byte(4) - (keep & k.repeat_byte(3))


def _lanes_length_by_2(k, f, w):
    keep = z3.LShR(f["printable_marks"](k, f, w), 7) * 0xFF
    return (w ^ k.repeat_byte(BACKSLASH)) & keep, k.repeat_byte(4) - (keep & k.repeat_byte(2))


def _escape_with(multiplier, mask):
    def broken(k, f, b):
        return ((z3.ZeroExt(24, b) * multiplier) & mask) | 0x3030305C
    return broken


BROKEN = [
    ("escape_bits<false> without & ~bs", "escape_bits<false>", _plain_without_not_bs,
     "no escape exactly when escape_bits<false> is 0"),
    ("escape_bits<false> against 0x5d", "escape_bits<false>", _plain_wrong_backslash,
     "no escape exactly when escape_bits<false> is 0"),
    ("escape_bits<false> on a word with its last byte lowest", "escape_bits<false>",
     _byte_reversed(escape_bits_plain),
     "lowest mark of escape_bits<false> is the first backslash"),
    ("escape_bits<true> subtracting 0x1f", "escape_bits<true>", _octal_with(0x1F),
     "no escape exactly when escape_bits<true> is 0"),
    ("escape_bits<true> subtracting 0x21", "escape_bits<true>", _octal_with(0x21),
     "no escape exactly when escape_bits<true> is 0"),
    ("escape_bits<true> without the backslash term", "escape_bits<true>",
     _octal_without_backslash, "no escape exactly when escape_bits<true> is 0"),
    ("escape_bits<true> on a word with its last byte lowest", "escape_bits<true>",
     _byte_reversed(escape_bits_octal),
     "lowest mark of escape_bits<true> is the first byte to escape"),
    ("pad_misfits without smearing the top bits", "pad_misfits", _misfits_without_smear,
     "pad_misfits is nonzero in exactly the bytes that are not pad"),
    ("pad_misfits keeping the space bit", "pad_misfits", _misfits_keeping_space_bit,
     "pad_misfits is nonzero in exactly the bytes that are not pad"),
    ("maybe_backslash_bits against 0x5b", "maybe_backslash_bits",
     _maybe_backslash_wrong_byte,
     "the OR of maybe_backslash_bits over a block is 0 only without a backslash"),
    ("maybe_backslash_bits adding ones", "maybe_backslash_bits", _maybe_backslash_adding,
     "the OR of maybe_backslash_bits over a block is 0 only without a backslash"),
    ("printable_marks adding 0x5f", "printable_marks", _printable_adding(0x5F),
     "printable_marks marks exactly the bytes from 0x20 to 0x7f"),
    ("printable_marks without & ~w", "printable_marks", _printable_without_not_w,
     "printable_marks marks exactly the bytes from 0x20 to 0x7f"),
    ("nul_or_space_only clearing 0x30", "nul_or_space_only", _nul_or_space_wider,
     "nul_or_space_only exactly when every byte is NUL or space"),
    ("put_dense_words' lanes with keep not spread to 0xff", "put_dense_words' lanes", _lanes_keep_not_spread,
     "put_dense_words' lanes give each byte its unit's first byte and length"),
    ("put_dense_words' lanes taking 2 off a copy's length", "put_dense_words' lanes", _lanes_length_by_2,
     "put_dense_words' lanes give each byte its unit's first byte and length"),
    ("octal_escape shifting the middle digit by 14", "octal_escape",
     _escape_with(0x01004004, 0x07070300), "octal_escape is a backslash and three octal digits"),
    ("octal_escape masking 0x07030300", "octal_escape", _escape_with(0x01002004, 0x07030300),
     "octal_escape is a backslash and three octal digits"),
]


def expect_broken():
    """Every broken formula must fail the claim aimed at it; the claims that
    use it are all solved and their failures shown."""
    start = time.monotonic()
    claims = dict(CLAIMS)
    survived = 0
    for what, name, formula, target in BROKEN:
        assert target in claims, target
        formulas = dict(FORMULAS, **{name: formula})
        caught = []
        target_failed = False
        for size in SIZES:
            for cname, claim in CLAIMS:
                why = check(claim, size, formulas, only_using=name)
                if why is None or why == "unused":
                    continue
                caught.append("%d-bit %s: %s" % (8 * size, cname, why))
                target_failed = target_failed or cname == target
        if target_failed:
            print("caught as it must be: %s; bytes in memory order:\n    %s"
                  % (what, "\n    ".join(caught)))
        else:
            survived += 1
            print("NOT CAUGHT: %s (meant for: %s)" % (what, target))
            for c in caught:
                print("    only: " + c)
    took = time.monotonic() - start
    if survived:
        print("prove_words --broken: %d of %d broken formulas went unnoticed (%.2f s)"
              % (survived, len(BROKEN), took))
        return 1
    print("prove_words --broken: each of the %d broken formulas failed its proof, "
          "as it must (%.2f s)" % (len(BROKEN), took))
    return 0


def main(argv):
    if argv[1:] == []:
        return prove_all()
    if argv[1:] == ["--broken"]:
        # The broken run shows something only when the true formulas hold.
        if prove_all(quiet=True) != 0:
            print("prove_words --broken: the formulas themselves fail; nothing to show")
            return 1
        return expect_broken()
    print(__doc__.split("\n\n")[1], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
