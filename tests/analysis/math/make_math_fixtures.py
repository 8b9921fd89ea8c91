#!/usr/bin/python3
"""Writes math_fixtures.txt: inputs and expected results of the math kernels, computed with numpy from the
definitions (not from the program). Run it from this folder to redo the fixture:
    /usr/bin/python3 make_math_fixtures.py > math_fixtures.txt
Each line: a name, the count of values, the values."""
import math
import numpy as np

N = 100
DT = 2e-9          # time per point of the inputs
j = np.arange(N)
a = 0.7 * np.sin(2 * np.pi * 5.3 * j / N) + 0.2 * np.cos(2 * np.pi * 11 * j / N) + 0.05 * j / N
b = 0.5 + 0.3 * np.cos(2 * np.pi * 3 * j / N)

out = []
def put(name, v):
    v = np.asarray(v, dtype=float)
    out.append(name + " " + str(len(v)) + " " + " ".join("%.17g" % x for x in v))

put("a", a)
put("b", b)
put("add", a + b)
put("mult", a * b)
put("invert", -a)
# The slope of each step, the first point taking the first step's slope.
d = np.diff(a) / DT
put("diff", np.concatenate([[d[0]], d]))
# The running sum of the points times the step.
put("integr", np.cumsum(a) * DT)

# Cosine-sum windows centred on (N - 1) / 2, x = 2 pi (j - (N - 1) / 2) / N.
x = 2 * np.pi * (j - (N - 1) / 2) / N
windows = [
    np.ones(N),
    0.543478 + 0.456522 * np.cos(x),
    0.5 + 0.5 * np.cos(x),
    0.281 + 0.521 * np.cos(x) + 0.198 * np.cos(2 * x),
    0.35875 + 0.48829 * np.cos(x) + 0.14128 * np.cos(2 * x) + 0.01168 * np.cos(3 * x),
    0.40243 + 0.49804 * np.cos(x) + 0.09831 * np.cos(2 * x) + 0.00122 * np.cos(3 * x),
]
for code, w in enumerate(windows):
    put("fftmagn%d" % code, np.abs(np.fft.fft(a * w)))

# Centred moving average of 7 points, the edge values repeated.
W = 7
h = W // 2
put("smooth7", np.convolve(np.pad(a, h, mode="edge"), np.ones(W) / W, mode="valid"))

# A spectrum (the lower 11 bins of a's spectrum, the rest zero) and its inverse.
F = np.fft.fft(a)
F[11:N - 10] = 0
put("spec_re", F.real)
put("spec_im", F.imag)
put("ifft", np.fft.ifft(F).real)

# Through the function settings: a chain of functions (F1 = a * b, F2 = d/dt F1), a quotient, a constant
# operand and the root of the sum of squares.
ab = a * b
dab = np.diff(ab) / DT
put("chain_diff_mult", np.concatenate([[dab[0]], dab]))
put("div", a / b)
put("mult_const", a * 2.5)
put("sqrtsum", np.sqrt(a * a + b * b))

# The error function and the normal distribution from Python's own routines.
xs = [-12, -10, -3, -1.5, -0.5, -0.49999, -1e-9, 0, 1e-9, 0.1, 0.3, 0.49999, 0.5, 0.50001, 0.7, 1, 1.5, 2,
      2.5, 3, 4, 5, 6, 8, 9.9]
put("erf_x", xs)
put("erf", [math.erf(v) for v in xs])
put("erfc", [math.erfc(v) for v in xs])
put("ncdf", [0.5 * math.erfc(-v / math.sqrt(2)) for v in xs])

print("\n".join(out))
