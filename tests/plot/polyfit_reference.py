#!/usr/bin/python3
"""Least-squares polynomials by numpy, the reference of the regression tests.

usage: polyfit_reference.py POINTS DEGREE...
POINTS holds float32 pairs (x, y). For each degree one line: the fitted values at the
points' x, in double precision. numpy's domain-scaled fit is used: numpy.polyfit on raw
years is itself ill-conditioned from degree 4 up (it warns and loses digits)."""
import sys

import numpy as np

xy = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64).reshape(-1, 2)
x, y = xy[:, 0], xy[:, 1]
for d in sys.argv[2:]:
    p = np.polynomial.Polynomial.fit(x, y, int(d))
    print(" ".join("%.17g" % v for v in p(x)))
