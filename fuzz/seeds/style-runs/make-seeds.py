#!/usr/bin/env python3
"""Writes the seeds of fuzz/corpus/style-runs/ for StyleRunsFuzz.

Each seed is one flags byte (bit 0: the stream is read swapped, as big-endian;
bit 1: measured in code page 932) and then a stored run list: entries of a
32-bit count and a 150-byte style (colour int16, justification int32, face
128 bytes, size, bold, italic, underline as int32), closed by a count of 0.

Usage: make-seeds.py <corpus folder>
"""
import os
import struct
import sys


def style(colour=4, justification=0, face=b"DejaVu Sans", size=16, bold=0, italic=0, underline=0, order="<"):
    face = face[:128].ljust(128, b"\0")
    return (struct.pack(order + "hi", colour, justification) + face +
            struct.pack(order + "iiii", size, bold, italic, underline))


def run_list(entries, order="<", end=True):
    out = b"".join(struct.pack(order + "i", count) + style(order=order, **s) for count, s in entries)
    return out + (struct.pack(order + "i", 0) if end else b"")


SEVERAL = [
    (40, {}),
    (1, dict(face=b"Not An Installed Face", size=12, bold=1)),
    (300, dict(colour=-1, justification=1, size=24, italic=1)),
    (25, dict(justification=2, size=9, underline=1)),
    (25, dict(justification=2, size=9, underline=1)),  # equal neighbours
    (60, dict(face=b"DejaVu Serif", size=20, bold=1, italic=1)),
    (2, dict(colour=0x1234, size=14)),
    (200, {}),
]

SEEDS = {
    "one-style.bin": b"\0" + run_list([(40, {})]),
    "several-runs.bin": b"\0" + run_list(SEVERAL),
    "several-runs-mm.bin": b"\1" + run_list(SEVERAL, order=">"),
    "page-932.bin": b"\2" + run_list([(33, dict(face=bytes([0x82, 0xa0, 0x82, 0xa2]) * 40)), (17, dict(size=18))]),
    "empty-list.bin": b"\0" + struct.pack("<i", 0),
    "largest-total.bin": b"\0" + run_list([(4000, {}), (96, dict(size=10))]),
    "damaged-total-too-large.bin": b"\0" + run_list([(4000, {}), (97, dict(size=10))]),
    "damaged-negative-count.bin": b"\0" + run_list([(10, {}), (-3, {})]),
    "damaged-cut-in-style.bin": b"\0" + run_list([(10, {}), (20, dict(size=30))])[:200],
    "damaged-no-end.bin": b"\0" + run_list([(10, {}), (20, dict(size=30))], end=False),
    "damaged-face-unterminated.bin": b"\0" + run_list([(12, dict(face=b"F" * 128))]),
    "damaged-justification-flags.bin": b"\0" + run_list([(12, dict(justification=7, bold=5, italic=-1))]),
    "damaged-size-zero.bin": b"\0" + run_list([(12, dict(size=0))]),
    "damaged-size-negative.bin": b"\0" + run_list([(12, dict(size=-40))]),
    "damaged-size-huge.bin": b"\0" + run_list([(12, dict(size=70000))]),
    "damaged-size-huge-two-runs.bin": b"\0" + run_list([(12, dict(size=70000)), (12, dict(size=32000, bold=1))]),
    "damaged-counts-overflow.bin": b"\0" + run_list([(0x7fffffff, {}), (0x7fffffff, {})]),
}

folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
