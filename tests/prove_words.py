#!/usr/bin/python3
# SPDX-License-Identifier: BSD-2-Clause
"""Proves the word primitives of lib/libkern/strnvisx_word.h with Z3, for
32- and 64-bit words.

    prove_words.py            every claim, for both word sizes
    prove_words.py --broken   each formula broken in turn: passes only when
                              the claim aimed at it fails, with a counterexample

A word's lane i is bits 8i..8i+7, and it is the i-th byte in memory order:
the routine loads with load_word_first_low, which puts the first byte lowest
on either byte order (word_test.cpp checks that load, and the helpers as
compiled against the same per-byte claims, on each target).  Each claim is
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

# nonzero_marks(w): (w | ((w & ~highs) + ~highs)) & highs
def nonzero_marks(k, f, w):
    return (w | ((w & ~k.highs) + ~k.highs)) & k.highs


# escape_marks<Octal>(w): bs = w ^ repeat_byte(backslash), then
#   Octal:     ((w - repeat_byte(0x20)) | (bs - ones)) & highs
#   not Octal: (bs - ones) & ~bs & highs
def escape_marks_octal(k, f, w):
    bs = w ^ k.repeat_byte(BACKSLASH)
    return ((w - k.repeat_byte(0x20)) | (bs - k.ones)) & k.highs


def escape_marks_plain(k, f, w):
    bs = w ^ k.repeat_byte(BACKSLASH)
    return (bs - k.ones) & ~bs & k.highs


# maybe_backslash(w): (w ^ repeat_byte(backslash)) - ones
def maybe_backslash(k, f, w):
    return (w ^ k.repeat_byte(BACKSLASH)) - k.ones


# not_pad_marks(w): nonzero_marks(w & ~repeat_byte(0x20)) & nonzero_marks(~w)
def not_pad_marks(k, f, w):
    return f["nonzero_marks"](k, f, w & ~k.repeat_byte(0x20)) & f["nonzero_marks"](k, f, ~w)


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


# first_marked_generic(marks): positions has W - 1 - i in byte i
# (0x0001020304050607 or 0x00010203);
#   lowest = marks & (0 - marks)
#   ((lowest >> 7) * positions) >> (8 * (W - 1))
def first_marked_generic(k, f, m):
    positions = k.val(int("".join("%02x" % i for i in range(k.W)), 16))
    lowest = m & (0 - m)
    return z3.LShR(z3.LShR(lowest, 7) * positions, 8 * (k.W - 1))


# last_marked_generic(marks):
#   below = marks; below |= below >> 8; below |= below >> 16;
#   and when W == 8, below |= below >> 32;
#   (((below >> 7) * ones) >> (8 * (W - 1))) - 1
def last_marked_generic(k, f, m):
    below = m
    below = below | z3.LShR(below, 8)
    below = below | z3.LShR(below, 16)
    if k.W == 8:
        below = below | z3.LShR(below, 32)
    return z3.LShR(z3.LShR(below, 7) * k.ones, 8 * (k.W - 1)) - 1


FORMULAS = {
    "nonzero_marks": nonzero_marks,
    "escape_marks<true>": escape_marks_octal,
    "escape_marks<false>": escape_marks_plain,
    "maybe_backslash": maybe_backslash,
    "not_pad_marks": not_pad_marks,
    "pad_misfits": pad_misfits,
    "printable_marks": printable_marks,
    "nul_or_space_only": nul_or_space_only,
    "first_marked_generic": first_marked_generic,
    "last_marked_generic": last_marked_generic,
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


def highest_mark_at(k, m, i):
    return z3.And(k.marked(m, i), *[z3.Not(k.marked(m, j)) for j in range(i + 1, k.W)])


def is_mark_word(k, m):
    return m & ~k.highs == 0


# Each claim builds (statement, free words, values shown with a counterexample)
# for one word size.

def claim_escape_none(octal):
    name = "escape_marks<true>" if octal else "escape_marks<false>"

    def claim(k, f):
        w = k.var("w")
        m = f[name](k, f, w)
        none = z3.And([z3.Not(needs_escape(k.lane(w, i), octal)) for i in range(k.W)])
        return (m == 0) == none, [w], [(name, m)]

    return claim


def claim_escape_first(octal):
    name = "escape_marks<true>" if octal else "escape_marks<false>"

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


def claim_nonzero_exact(k, f):
    w = k.var("w")
    m = f["nonzero_marks"](k, f, w)
    return (z3.And([k.lane(m, i) == mark_byte(k.lane(w, i) != 0) for i in range(k.W)]),
            [w], [("nonzero_marks", m)])


def claim_not_pad_exact(k, f):
    w = k.var("w")
    m = f["not_pad_marks"](k, f, w)
    return (z3.And([k.lane(m, i) == mark_byte(z3.Not(is_pad(k.lane(w, i))))
                    for i in range(k.W)]),
            [w], [("not_pad_marks", m)])


# Per byte, not as marks: where zeros are counted in line, the routine finds
# the first and last byte that is not pad from any bits of its byte.
def claim_pad_misfits_exact(k, f):
    w = k.var("w")
    v = f["pad_misfits"](k, f, w)
    return (z3.And([(k.lane(v, i) != 0) == z3.Not(is_pad(k.lane(w, i))) for i in range(k.W)]),
            [w], [("pad_misfits", v)])


# The exact block test of pad: the words' misfits ORed, then tested once.
def claim_pad_misfits_block(k, f):
    ws = [k.var("w%d" % i) for i in range(8)]
    ored = f["pad_misfits"](k, f, ws[0])
    for w in ws[1:]:
        ored = ored | f["pad_misfits"](k, f, w)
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


def claim_maybe_backslash_word(k, f):
    w = k.var("w")
    mb = f["maybe_backslash"](k, f, w)
    return (z3.Implies(mb & k.highs == 0, no_backslash(k, w)),
            [w], [("maybe_backslash & highs", mb & k.highs)])


# The block test as the header describes it: the words' values ORed, then
# masked once.  As many words as the routine's blocks take: eight of 64 bits,
# four of 32.
def claim_maybe_backslash_block(k, f):
    ws = [k.var("w%d" % i) for i in range(8 if k.W == 8 else 4)]
    ored = f["maybe_backslash"](k, f, ws[0])
    for w in ws[1:]:
        ored = ored | f["maybe_backslash"](k, f, w)
    return (z3.Implies(ored & k.highs == 0, z3.And([no_backslash(k, w) for w in ws])),
            ws, [("OR of maybe_backslash & highs", ored & k.highs)])


def claim_nul_or_space_only(k, f):
    w = k.var("w")
    only = z3.And([z3.Or(k.lane(w, i) == 0x00, k.lane(w, i) == 0x20) for i in range(k.W)])
    r = f["nul_or_space_only"](k, f, w)
    return r == only, [w], [("nul_or_space_only", r)]


def claim_first_generic(k, f):
    m = k.var("marks")
    p = f["first_marked_generic"](k, f, m)
    at = z3.And([z3.Implies(lowest_mark_at(k, m, i), p == i) for i in range(k.W)])
    return (z3.Implies(z3.And(is_mark_word(k, m), m != 0), at),
            [m], [("first_marked_generic", p)])


def claim_last_generic(k, f):
    m = k.var("marks")
    p = f["last_marked_generic"](k, f, m)
    at = z3.And([z3.Implies(highest_mark_at(k, m, i), p == i) for i in range(k.W)])
    return (z3.Implies(z3.And(is_mark_word(k, m), m != 0), at),
            [m], [("last_marked_generic", p)])


CLAIMS = [
    ("no escape exactly when escape_marks<false> is 0", claim_escape_none(False)),
    ("no escape exactly when escape_marks<true> is 0", claim_escape_none(True)),
    ("lowest mark of escape_marks<false> is the first backslash", claim_escape_first(False)),
    ("lowest mark of escape_marks<true> is the first byte to escape", claim_escape_first(True)),
    ("nonzero_marks marks exactly the nonzero bytes", claim_nonzero_exact),
    ("not_pad_marks marks exactly the bytes that are not pad", claim_not_pad_exact),
    ("pad_misfits is nonzero in exactly the bytes that are not pad", claim_pad_misfits_exact),
    ("the OR of pad_misfits over a block is 0 exactly when it is all pad",
     claim_pad_misfits_block),
    ("printable_marks marks exactly the bytes from 0x20 to 0x7f", claim_printable_exact),
    ("maybe_backslash & highs is 0 only without a backslash", claim_maybe_backslash_word),
    ("the OR of maybe_backslash over a block is 0 only without a backslash",
     claim_maybe_backslash_block),
    ("nul_or_space_only exactly when every byte is NUL or space", claim_nul_or_space_only),
    ("first_marked_generic is the position of the lowest mark", claim_first_generic),
    ("last_marked_generic is the position of the highest mark", claim_last_generic),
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
        elif label.endswith("_generic"):
            parts.append("%s = %d" % (label, value.as_long()))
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


def _nonzero_without_w(k, f, w):
    return ((w & ~k.highs) + ~k.highs) & k.highs


def _nonzero_adding_7e(k, f, w):
    return (w | ((w & ~k.highs) + k.repeat_byte(0x7E))) & k.highs


def _not_pad_without_ff(k, f, w):
    return f["nonzero_marks"](k, f, w & ~k.repeat_byte(0x20))


def _not_pad_wrong_space_bit(k, f, w):
    return f["nonzero_marks"](k, f, w & ~k.repeat_byte(0x10)) & f["nonzero_marks"](k, f, ~w)


def _misfits_without_smear(k, f, w):
    top = w & k.highs
    return (w ^ top) & (~k.repeat_byte(0x20) | top)


def _misfits_keeping_space_bit(k, f, w):
    top = w & k.highs
    high_bytes = (top - z3.LShR(top, 7)) | top
    return w ^ high_bytes


def _maybe_backslash_wrong_byte(k, f, w):
    return (w ^ k.repeat_byte(0x5B)) - k.ones


def _maybe_backslash_adding(k, f, w):
    return (w ^ k.repeat_byte(BACKSLASH)) + k.ones


def _nul_or_space_wider(k, f, w):
    return (w & ~k.repeat_byte(0x30)) == 0


def _first_positions_reversed(k, f, m):
    positions = k.val(int("".join("%02x" % (k.W - 1 - i) for i in range(k.W)), 16))
    lowest = m & (0 - m)
    return z3.LShR(z3.LShR(lowest, 7) * positions, 8 * (k.W - 1))


def _first_not_isolated(k, f, m):
    positions = k.val(int("".join("%02x" % i for i in range(k.W)), 16))
    return z3.LShR(z3.LShR(m, 7) * positions, 8 * (k.W - 1))


def _last_smear(steps, minus=1):
    def formula(k, f, m):
        below = m
        for s in steps:
            if s < 8 * k.W:
                below = below | z3.LShR(below, s)
        return z3.LShR(z3.LShR(below, 7) * k.ones, 8 * (k.W - 1)) - minus
    return formula


def _printable_adding(add):
    def broken(k, f, w):
        return ((w & ~k.highs) + k.repeat_byte(add)) & ~w & k.highs
    return broken


def _printable_without_not_w(k, f, w):
    return ((w & ~k.highs) + k.repeat_byte(0x60)) & k.highs


BROKEN = [
    ("escape_marks<false> without & ~bs", "escape_marks<false>", _plain_without_not_bs,
     "no escape exactly when escape_marks<false> is 0"),
    ("escape_marks<false> against 0x5d", "escape_marks<false>", _plain_wrong_backslash,
     "no escape exactly when escape_marks<false> is 0"),
    ("escape_marks<false> on a word loaded highest byte first", "escape_marks<false>",
     _byte_reversed(escape_marks_plain),
     "lowest mark of escape_marks<false> is the first backslash"),
    ("escape_marks<true> subtracting 0x1f", "escape_marks<true>", _octal_with(0x1F),
     "no escape exactly when escape_marks<true> is 0"),
    ("escape_marks<true> subtracting 0x21", "escape_marks<true>", _octal_with(0x21),
     "no escape exactly when escape_marks<true> is 0"),
    ("escape_marks<true> without the backslash term", "escape_marks<true>",
     _octal_without_backslash, "no escape exactly when escape_marks<true> is 0"),
    ("escape_marks<true> on a word loaded highest byte first", "escape_marks<true>",
     _byte_reversed(escape_marks_octal),
     "lowest mark of escape_marks<true> is the first byte to escape"),
    ("nonzero_marks without w |", "nonzero_marks", _nonzero_without_w,
     "nonzero_marks marks exactly the nonzero bytes"),
    ("nonzero_marks adding 0x7e", "nonzero_marks", _nonzero_adding_7e,
     "nonzero_marks marks exactly the nonzero bytes"),
    ("not_pad_marks without the 0xff term", "not_pad_marks", _not_pad_without_ff,
     "not_pad_marks marks exactly the bytes that are not pad"),
    ("not_pad_marks clearing 0x10 for the space bit", "not_pad_marks", _not_pad_wrong_space_bit,
     "not_pad_marks marks exactly the bytes that are not pad"),
    ("pad_misfits without smearing the top bits", "pad_misfits", _misfits_without_smear,
     "pad_misfits is nonzero in exactly the bytes that are not pad"),
    ("pad_misfits keeping the space bit", "pad_misfits", _misfits_keeping_space_bit,
     "pad_misfits is nonzero in exactly the bytes that are not pad"),
    ("maybe_backslash against 0x5b", "maybe_backslash", _maybe_backslash_wrong_byte,
     "the OR of maybe_backslash over a block is 0 only without a backslash"),
    ("maybe_backslash adding ones", "maybe_backslash", _maybe_backslash_adding,
     "maybe_backslash & highs is 0 only without a backslash"),
    ("printable_marks adding 0x5f", "printable_marks", _printable_adding(0x5F),
     "printable_marks marks exactly the bytes from 0x20 to 0x7f"),
    ("printable_marks without & ~w", "printable_marks", _printable_without_not_w,
     "printable_marks marks exactly the bytes from 0x20 to 0x7f"),
    ("nul_or_space_only clearing 0x30", "nul_or_space_only", _nul_or_space_wider,
     "nul_or_space_only exactly when every byte is NUL or space"),
    ("first_marked_generic with the positions reversed", "first_marked_generic",
     _first_positions_reversed, "first_marked_generic is the position of the lowest mark"),
    ("first_marked_generic without isolating the lowest mark", "first_marked_generic",
     _first_not_isolated, "first_marked_generic is the position of the lowest mark"),
    ("last_marked_generic without the >> 16 step", "last_marked_generic", _last_smear((8, 32)),
     "last_marked_generic is the position of the highest mark"),
    ("last_marked_generic without the >> 32 step", "last_marked_generic", _last_smear((8, 16)),
     "last_marked_generic is the position of the highest mark"),
    ("last_marked_generic without the - 1", "last_marked_generic", _last_smear((8, 16, 32), 0),
     "last_marked_generic is the position of the highest mark"),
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
