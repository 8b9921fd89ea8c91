#!/usr/bin/python3
"""Writes spectrum_fixtures.txt: magnitude spectra numpy computes of a sine with harmonics, with the values
the spectrum measurements must find in them, from the signal's definition (not from the program). Run it
from this folder to redo the fixture:
    /usr/bin/python3 make_spectrum_fixtures.py > spectrum_fixtures.txt
Lines: "signal N DT F0 A1 A2 A3" (the record: N points DT apart, fundamental F0 in Hz, harmonic amplitudes);
"expect WINDOW FREQ THD" (the fundamental's frequency and the THD in percent the harmonics give);
"mag WINDOW COUNT values" (numpy's |FFT| of the windowed record, bins 0..N/2)."""
import numpy as np

N = 4000
DT = 1e-9                  # 1 GS/s: bins 250 kHz apart
F0 = 123.37 / (N * DT)     # the fundamental between bins 123 and 124
A = [0.8, 0.08, 0.04]      # fundamental, 2nd and 3rd harmonic (volts)
j = np.arange(N)
x = sum(a * np.sin(2 * np.pi * (h + 1) * F0 * j * DT + 0.3 * h) for h, a in enumerate(A))

# Cosine-sum windows centred on (N - 1) / 2, x = 2 pi (j - (N - 1) / 2) / N, as the program applies them.
c = 2 * np.pi * (j - (N - 1) / 2) / N
windows = [
    np.ones(N),
    0.543478 + 0.456522 * np.cos(c),
    0.5 + 0.5 * np.cos(c),
    0.281 + 0.521 * np.cos(c) + 0.198 * np.cos(2 * c),
    0.35875 + 0.48829 * np.cos(c) + 0.14128 * np.cos(2 * c) + 0.01168 * np.cos(3 * c),
    0.40243 + 0.49804 * np.cos(c) + 0.09831 * np.cos(2 * c) + 0.00122 * np.cos(3 * c),
]
thd = np.sqrt(A[1] ** 2 + A[2] ** 2) / A[0] * 100
print("signal", N, "%.17g" % DT, "%.17g" % F0, " ".join("%.17g" % a for a in A))
for code, w in enumerate(windows):
    m = np.abs(np.fft.fft(x * w))[: N // 2 + 1]
    print("expect", code, "%.17g" % F0, "%.17g" % thd)
    print("mag", code, len(m), " ".join("%.12g" % v for v in m))
