#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
"""Draws the benchmark's ratios as an SVG bar chart.

    bench_chart.py BENCH.json OUT.svg [MACHINE]

BENCH.json is Google Benchmark's JSON output of strnvisx_bench (with median
aggregates); for each input the chart shows how many times faster strnvisx is
than the byte loop, memcpy and absl::CEscape, on a logarithmic scale.
"""
import json
import math
import sys
from html import escape

OTHERS = [("byte_loop", "byte loop", "#4c78a8"), ("memcpy", "memcpy", "#9d9d9d"),
          ("CEscape", "absl::CEscape", "#f58518")]


def medians(path):
    """{(contender, input): (median ns, label)} and the run's context.

    The routine and the byte loop run as copies at several offsets in the
    code, "strnvisx@<offset>" and "byte_loop@<offset>": the routine's time is
    the median of its copies' (the mean of the middle two), the byte loop's
    that of its fastest, as the benchmark's own table has them.
    """
    with open(path) as f:
        data = json.load(f)
    copies, labels = {}, {}
    # Repetitions run in random order; family_index keeps the order in which
    # the benchmark defines its inputs.
    for b in sorted(data["benchmarks"], key=lambda b: b.get("family_index", 0)):
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        who, _, what = b["run_name"].partition("/")
        key = (who.partition("@")[0], what)
        copies.setdefault(key, []).append(b["real_time"])
        labels[key] = b.get("label", what)
    times = {}
    for key, t in copies.items():
        t.sort()
        ns = t[0] if key[0] == "byte_loop" else (t[(len(t) - 1) // 2] + t[len(t) // 2]) / 2
        times[key] = (ns, labels[key])
    return times, data.get("context", {})


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    times, context = medians(sys.argv[1])
    machine = sys.argv[3] if len(sys.argv) > 3 else f"{context.get('num_cpus', '?')} CPUs"
    inputs = []
    for (who, what), (_, label) in times.items():
        if who == "strnvisx" and what not in [i for i, _ in inputs]:
            inputs.append((what, label))

    lo, hi = 0.01, 100.0  # the axis, in "times faster"
    left, width, bar, gap = 300, 520, 11, 14
    group = len(OTHERS) * bar + gap
    top = 70
    height = top + len(inputs) * group + 60

    def x(r):
        r = min(max(r, lo), hi)
        return left + width * (math.log10(r) - math.log10(lo)) / (math.log10(hi) - math.log10(lo))

    # REUSE-IgnoreStart: the chart's own licence line, not this file's
    out = ['<!-- SPDX-License-Identifier: BSD-2-Clause -->',
    # REUSE-IgnoreEnd
           f'<svg xmlns="http://www.w3.org/2000/svg" width="{left + width + 60}" height="{height}" '
           'font-family="sans-serif" font-size="12">',
           f'<rect width="100%" height="100%" fill="white"/>',
           f'<text x="10" y="20" font-size="15" font-weight="bold">strnvisx: times faster than each '
           'contender (median, same inputs, one run)</text>',
           f'<text x="10" y="38" fill="#555">{escape(machine)}; logarithmic scale, '
           'right of 1x means strnvisx is faster</text>']
    for i, (name, color) in enumerate((n, c) for _, n, c in OTHERS):
        out.append(f'<rect x="{left + i * 150}" y="48" width="10" height="10" fill="{color}"/>'
                   f'<text x="{left + i * 150 + 14}" y="57">{escape(name)}</text>')
    for tick in (0.01, 0.1, 1, 10, 100):
        tx = x(tick)
        out.append(f'<line x1="{tx}" y1="{top - 4}" x2="{tx}" y2="{height - 40}" '
                   f'stroke="{"#333" if tick == 1 else "#ddd"}"/>'
                   f'<text x="{tx}" y="{height - 26}" text-anchor="middle">{tick:g}x</text>')
    for g, (what, label) in enumerate(inputs):
        y0 = top + g * group
        out.append(f'<text x="{left - 8}" y="{y0 + 1.5 * bar + 4}" text-anchor="end">'
                   f'{escape(label)}</text>')
        ours = times[("strnvisx", what)][0]
        for k, (who, _, color) in enumerate(OTHERS):
            if (who, what) not in times:
                continue
            r = times[(who, what)][0] / ours
            y = y0 + k * bar
            x0, x1 = sorted((x(1), x(r)))
            out.append(f'<rect x="{x0:.1f}" y="{y}" width="{max(x1 - x0, 1):.1f}" height="{bar - 2}" '
                       f'fill="{color}"/>')
            tx = x1 + 4 if r >= 1 else x0 - 4
            anchor = "start" if r >= 1 else "end"
            out.append(f'<text x="{tx:.1f}" y="{y + bar - 3}" font-size="10" text-anchor="{anchor}">'
                       f'{r:.2f}x</text>')
    out.append("</svg>")
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
