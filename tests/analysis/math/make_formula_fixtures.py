#!/usr/bin/python3
"""Writes formula_fixtures.txt: two input signals and the points numpy computes for a table of formulas over
them, from the formulas' meaning (not from the program). Run it from this folder to redo the fixture:
    /usr/bin/python3 make_formula_fixtures.py > formula_fixtures.txt
Each line: the formula (no blanks), the count of values, the values; "nan" is a point with no value."""
import numpy as np

N = 64
j = np.arange(N)
ch1 = 0.8 * np.sin(2 * np.pi * 3.2 * j / N) + 0.1
ch2 = 0.6 + 0.3 * np.cos(2 * np.pi * 2 * j / N)

def absent_where(cond, v):
    return np.where(cond, np.nan, v)

with np.errstate(all="ignore"):
    table = [
        ("CH1", ch1),
        ("CH2", ch2),
        ("(CH1-CH2)*0.5+SIN(CH1)", (ch1 - ch2) * 0.5 + np.sin(ch1)),
        ("CH1*CH2", ch1 * ch2),
        ("CH1/CH2", ch1 / ch2),
        ("2/CH2", 2 / ch2),
        ("3-CH1", 3 - ch1),
        ("-CH1+1", -ch1 + 1),
        ("SQRT(CH1)", absent_where(ch1 <= 0, np.sqrt(ch1))),
        ("LOG(CH2,2)", np.log(ch2) / np.log(2)),
        ("LN(CH1)", absent_where(ch1 <= 1e-7, np.log(ch1))),
        ("LG(CH2)", np.log10(ch2)),
        ("ABS(CH1)^2", np.abs(ch1) ** 2),
        ("CH2^0.5", np.sqrt(ch2)),
        ("EXP(CH1)", np.exp(ch1)),
        ("ARCTG(CH1)", np.arctan(ch1)),
        ("ARCCOS(CH1)", np.arccos(ch1)),
        ("COS(CH1)*CH2+PI", np.cos(ch1) * ch2 + np.pi),
        ("ROUND(CH1*10)", np.round(ch1 * 10)),
        ("TRUNC(CH1*10)", np.trunc(ch1 * 10)),
        ("TG(CH2)-CTG(CH2)", np.tan(ch2) - 1 / np.tan(ch2)),
        ("2*3+CH1", 6 + ch1),
        ("CH1*0+1/0", np.full(N, np.nan)),
        # Dividing by zero gives no value, whether the zero is a number or the points of a signal.
        ("CH1/0", absent_where(np.full(N, True), ch1 / 0)),
        ("CH1/(CH2-CH2)", absent_where(ch2 - ch2 == 0, ch1 / (ch2 - ch2))),
        ("CH1/ROUND(CH2*2-1)", absent_where(np.round(ch2 * 2 - 1) == 0, ch1 / np.round(ch2 * 2 - 1))),
    ]

for name, v in table:
    print(name, len(v), " ".join("nan" if np.isnan(x) else "%.17g" % x for x in v))
