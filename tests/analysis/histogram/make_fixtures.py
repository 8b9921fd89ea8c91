#!/usr/bin/python3
"""Makes the histogram fixtures: a waveform with two noisy levels, absent points and points far off the
screen, and numpy's histogram of its screen rows and columns inside two windows.

Run once from this folder; the test reads the files it writes. Screen mapping of the test: 0.1 V per
division, offset 0, position 0 (1280 rows per volt, row 512 at 0 V); 400 points per division, so point i
lies in column i."""
import numpy as np

ABSENT = -3.4028234663852886e38
rng = np.random.default_rng(20261216)
n = 4000
v = np.where((np.arange(n) // 250) % 2 == 0, -0.12, 0.15) + rng.normal(0, 0.02, n)
v[17] = ABSENT
v[1500:1510] = ABSENT
v[2222] = 1e300    # far above: clamped, never overflows
v[2223] = -1e300   # far below
v[2224] = 0.4      # above the screen (row 1024)
v = np.round(v, 6)

present = v != ABSENT
rows = np.round(np.where(present, v, 0) * 1280 + 512)  # ties to even, as the program rounds
cols = np.arange(n)
on_screen = present & (rows >= 1) & (rows <= 1023)

def stats(h):
    i = np.arange(len(h))
    s = h.sum()
    mean = (i * h).sum() / s
    sigma = np.sqrt((h * (i - mean) ** 2).sum() / s)
    occ = np.nonzero(h)[0]
    return [s, h.max(), int(np.argmax(h)), mean, sigma, occ[0], occ[-1]]

with open("wave.txt", "w") as f:
    for x in v:
        f.write(repr(float(x)) + "\n")

with open("expected.txt", "w") as f:
    # Vertical: window columns 1000..3000, rows 1..1023; bins are rows 0..1023.
    sel = on_screen & (cols >= 1000) & (cols <= 3000)
    h, _ = np.histogram(rows[sel], bins=np.arange(0, 1025))
    f.write("vertical " + " ".join(repr(float(x)) for x in stats(h)) + "\n")
    f.write("bins " + " ".join(f"{b}:{c}" for b, c in enumerate(h) if c) + "\n")
    # Horizontal: window columns 0..4000, rows 600..800 (the upper level); bins are columns 0..4000.
    sel = on_screen & (rows >= 600) & (rows <= 800)
    h, _ = np.histogram(cols[sel], bins=np.arange(0, 4002))
    f.write("horizontal " + " ".join(repr(float(x)) for x in stats(h)) + "\n")
    f.write("bins " + " ".join(f"{b}:{c}" for b, c in enumerate(h) if c) + "\n")
