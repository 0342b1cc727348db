#!/usr/bin/python3
"""Reference end point of a small bounded least-squares problem: scipy's least_squares (trust
region reflective) over the same points, weights, lower bounds and start.

Input (argument 1), whitespace separated:
  model NAME
  points N, then N lines t y w
  start NV, then NV lines x0 lower (lower may be -inf)
Output: "end WD2" (the weighted sum of squares at the end) and one line "x VALUE" per variable.

The models are written here from their definitions:
  line    a + b t
  decay   a exp(-b t) + c
  gauss   a exp(-k (t - m)^2)
  pair    a exp(-b t) + c exp(-d t)
  lorentz a / (1 + ((t - m) / g)^2) + c
"""
import sys

import numpy as np
from scipy.optimize import least_squares

from lsq_check import tokens


def model(name, v, t):
    if name == "line":
        a, b = v
        return a + b * t
    if name == "decay":
        a, b, c = v
        return a * np.exp(-b * t) + c
    if name == "gauss":
        a, k, m = v
        return a * np.exp(-k * (t - m) ** 2)
    if name == "pair":
        a, b, c, d = v
        return a * np.exp(-b * t) + c * np.exp(-d * t)
    if name == "lorentz":
        a, m, g, c = v
        return a / (1.0 + ((t - m) / g) ** 2) + c
    raise SystemExit("unknown model " + name)


def main():
    take = tokens(sys.argv[1])
    assert take() == "model"
    name = take()
    assert take() == "points"
    n = int(take())
    pts = np.array([[float(take()) for _ in range(3)] for _ in range(n)])
    assert take() == "start"
    nv = int(take())
    x0, lower = [], []
    for _ in range(nv):
        x0.append(float(take()))
        lower.append(float(take()))
    t, y, w = pts[:, 0], pts[:, 1], pts[:, 2]
    sw = np.sqrt(w)

    def residual(v):
        return sw * (y - model(name, v, t))

    res = least_squares(residual, np.array(x0), bounds=(np.array(lower), np.full(nv, np.inf)), method="trf",
                        x_scale="jac", ftol=1e-14, xtol=1e-14, gtol=1e-14, max_nfev=20000)
    print("end %.12g" % float(np.sum(res.fun ** 2)))
    for value in res.x:
        print("x %.12g" % value)


if __name__ == "__main__":
    main()
