#!/usr/bin/env python3
"""Writes the demo project's model files (.mtm): a 24-byte head (magic "MTM1", u32 n, u32 p,
i32 q, f64 scale), then n 24-byte points (three f64) and n*p*q 16-byte samples (two f64).
Deterministic: running it again gives the same bytes."""
import math
import os
import struct
import sys

MODELS = {
    # name: (n, p, q, size in metres)
    "glavny.mtm": (6, 2, 2, 12.0),
    "ship.mtm": (8, 2, 1, 120.0),
    "ship_far.mtm": (4, 1, 1, 120.0),
    "mayak.mtm": (4, 1, 2, 30.0),
    "hangar.mtm": (5, 2, 1, 60.0),
}


def model(n, p, q, size):
    out = bytearray(struct.pack("<4sIIid", b"MTM1", n, p, q, 1.0))
    for i in range(n):
        a = 2 * math.pi * i / n
        out += struct.pack("<ddd", size * math.cos(a), size * math.sin(a), size * 0.1 * (i % 2))
    for k in range(n * p * q):
        out += struct.pack("<dd", 0.5 + 0.01 * k, 0.25 * (k % 4))
    assert len(out) == 24 + 24 * n + 16 * n * p * q
    return bytes(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "..", "demo", "project", "IC", "models")
    os.makedirs(target, exist_ok=True)
    for name, (n, p, q, size) in MODELS.items():
        with open(os.path.join(target, name), "wb") as f:
            f.write(model(n, p, q, size))


if __name__ == "__main__":
    main()
