#!/usr/bin/python3
"""Independent check of a peak fit's end point: a bounded least-squares fit (scipy's
least_squares, trust region reflective) of the same model over the same points, started from
the given end point.

The model is written here from its definition, not taken from TANQUIL: constant-wavelength
pseudo-Voigt peaks (pos, int, asy, sig, gam; positions in degrees, the shape in hundredths of
a degree) averaged over shifts from 0 to asy, that average integrated to convergence, on a
polynomial background in x - x(first point).

Input (argument 1), whitespace separated:
  points N, then N lines x y w
  background NB BREF(Y/N), then NB coefficients
  peaks NP, then NP lines pos int asy sig gam FLAGS (5 characters Y/N)
Output: "start WD2", "end WD2" (the weighted sums of squares), "status S", and one line
"var NAME START END" per refined variable, in the refinement's order.
"""
import sys

import numpy as np
from scipy.optimize import least_squares

GFWHM = 2.35482004503094930
SQRT2PI = 2.50662827463100050


def std_dev(sig):
    # Variances at or below 1e-6 are taken as a standard deviation of 0.001.
    return np.sqrt(sig) if sig > 1e-6 else 0.001


def total_width(gg, gl):
    """Total FWHM and Lorentzian fraction of a pseudo-Voigt (Thompson, Cox and Hastings)."""
    gl = max(gl, 0.0)
    c = (1.0, 2.69269, 2.42843, 4.47163, 0.07842, 1.0)
    g5 = sum(c[i] * gg ** (5 - i) * gl ** i for i in range(6))
    g = g5 ** 0.2
    r = gl / g
    return g, 1.36603 * r - 0.47719 * r * r + 0.11116 * r ** 3


def pseudo_voigt(dx, g, eta):
    lor = 2.0 * g / (np.pi * (g * g + 4.0 * dx * dx)) if abs(g) > 5e-6 else np.zeros_like(dx)
    v = (g / GFWHM) ** 2
    u = np.maximum(-dx * dx / (2.0 * v), -20.0)  # the Gaussian is cut at exp(-20)
    gau = np.exp(u) * GFWHM / (g * SQRT2PI)
    return eta * lor + (1.0 - eta) * gau


def shift_rule(pieces=32, order=12):
    """Points u and weights of the integral over u in [0, 1]: a Gauss-Legendre rule of its own
    on each of pieces that span equal shifts u^2, fine enough that the average below is the
    converged integral (to 1e-11 of the peak up to asy 10 widths, 2e-9 at 20)."""
    x, w = np.polynomial.legendre.leggauss(order)
    edges = np.sqrt(np.arange(pieces + 1) / float(pieces))
    lo, hi = edges[:-1, None], edges[1:, None]
    u = lo + (hi - lo) * (x[None, :] + 1.0) / 2.0
    return u.ravel(), ((hi - lo) * w[None, :] / 2.0).ravel()


SHIFT_U, SHIFT_W = shift_rule()


def peak_profile(dx, asy, sig, gam):
    """Unit-area profile at dx (hundredths of a degree) from the peak: the pseudo-Voigt averaged
    over the shifts u^2 asy, u uniform on [0, 1]."""
    s = std_dev(sig)
    g, eta = total_width(GFWHM * s, gam)
    if asy == 0.0:
        return pseudo_voigt(dx, g, eta)
    shifted = dx[:, None] + asy * (SHIFT_U * SHIFT_U)[None, :]
    return pseudo_voigt(shifted, g, eta) @ SHIFT_W


def tokens(path):
    """The file's blank-separated tokens, one at each call of the function returned."""
    it = iter(open(path).read().split())
    return lambda: next(it)


def read_problem(path):
    take = tokens(path)
    assert take() == "points"
    n = int(take())
    pts = np.array([[float(take()) for _ in range(3)] for _ in range(n)])
    assert take() == "background"
    nb, bref = int(take()), take()
    bkg = [float(take()) for _ in range(nb)]
    assert take() == "peaks"
    peaks = []
    for _ in range(int(take())):
        par = [float(take()) for _ in range(5)]
        peaks.append((par, take()))
    return pts, bkg, bref == "Y", peaks


def main():
    pts, bkg, bref, peaks = read_problem(sys.argv[1])
    x, y, w = pts[:, 0], pts[:, 1], pts[:, 2]
    sw = np.sqrt(w)
    names, start, lower, upper, where = [], [], [], [], []
    if bref:
        for j, b in enumerate(bkg):
            names.append("bkg%d" % (j + 1))
            start.append(b)
            lower.append(-np.inf)
            upper.append(np.inf)
            where.append(("b", j, 0))
    lab = ("pos", "int", "asy", "sig", "gam")
    for p, (par, flags) in enumerate(peaks):
        for k in range(5):
            if flags[k] != "Y":
                continue
            names.append("p%d.%s" % (p + 1, lab[k]))
            start.append(par[k])
            # Every peak parameter non-negative, a position within the fitted points.
            lower.append(x.min() if k == 0 else 0.0)
            upper.append(x.max() if k == 0 else np.inf)
            where.append(("p", p, k))

    def model(v):
        b = list(bkg)
        pars = [list(par) for par, _ in peaks]
        for (kind, i, k), value in zip(where, v):
            if kind == "b":
                b[i] = value
            else:
                pars[i][k] = value
        yc = np.zeros_like(x)
        h = np.ones_like(x)
        for j, c in enumerate(b):
            if j > 0:
                h = h * (x - x[0])
            yc += h * c
        for par in pars:
            yc += par[1] * peak_profile(100.0 * (x - par[0]), par[2], par[3], par[4])
        return yc

    def residual(v):
        return sw * (y - model(v))

    x0 = np.array(start)
    wd2_start = float(np.sum(residual(x0) ** 2))

    def fit(v0):
        return least_squares(residual, v0, bounds=(np.array(lower), np.array(upper)), method="trf", x_scale="jac",
                             ftol=1e-12, xtol=1e-12, gtol=1e-12, max_nfev=2000)

    res = fit(x0)
    # A width at 0 lies where the shapes floor it, and no derivative there says whether it
    # should grow: the fit is also started with such widths at 1 (a hundredth of a degree, or
    # its square), and the lower end counts.
    lifted = np.array([1.0 if v == 0.0 and lo == 0.0 else v for v, lo in zip(start, lower)])
    if np.any(lifted != x0):
        other = fit(lifted)
        if np.sum(other.fun ** 2) < np.sum(res.fun ** 2):
            res = other
    print("start %.10g" % wd2_start)
    print("end %.10g" % float(np.sum(res.fun ** 2)))
    print("status %d" % res.status)
    for name, a, b in zip(names, x0, res.x):
        print("var %s %.10g %.10g" % (name, a, b))


if __name__ == "__main__":
    main()
