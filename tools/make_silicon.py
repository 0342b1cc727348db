#!/usr/bin/python3
"""Write the demo's silicon pattern (SILICON.RAW) and its instrument file (CUKA.PRM).

Run by hand with Debian's python3-numpy and python3-gemmi; the build never runs this
script, it uses the committed files.

The structure: silicon, F d -3 m, a = 5.4309 A, one Si on 8a, in origin choice 2 (the
centre of symmetry at the origin, the setting the space-group interpreter builds), so the
atom is at 1/8,1/8,1/8. The pattern: Cu K-alpha 1 and 2, 2-theta 20 to 60 degrees in steps
of 0.02; positions from the cell, intensities from the structure factor (X-ray form factor
of International Tables Vol. C Table 6.1.1.4 with the Cromer-Liberman f' and f'', and an
isotropic displacement U) times multiplicity and Lorentz-polarisation, peak shapes from
profile function type 2 of the instrument set (pseudo-Voigt with Simpson-rule asymmetry,
the formulas TANQUIL's peak fit uses), a background falling with 2-theta and Poisson
counting noise from a fixed seed.

Usage: tools/make_silicon.py [folder]   (default: data/examples beside this folder)
"""

import math
import os
import sys

import gemmi
import numpy as np

A = 5.4309  # cell edge, angstroms
SPACE_GROUP = "F d -3 m :2"
SITE = (0.125, 0.125, 0.125)  # 8a in origin choice 2
UISO = 0.0060  # A^2, as the demo's atom line gives it

WAVE1, WAVE2, KRATIO = 1.54060, 1.54440, 0.5
POLA = 0.5  # polarisation fraction: an unpolarised tube, no monochromator
START, STEP, NPTS = 20.0, 0.02, 2001  # 2-theta, degrees
PEAK_COUNTS = 12000.0  # height of the 111 K-alpha 1 peak above the background
SEED = 5431

# Profile function type 2: GU, GV, GW, LX, LY, trns, asym, shft, GP, stec, ptec, sfec, L11..L23.
# Gaussian terms in square hundredths of a degree, Lorentzian terms in hundredths.
COEF = [3.0, -2.0, 4.0, 2.5, 3.0, 0.0, 1.2, 0.0, 0.0] + [0.0] * 9
CUTOFF = 0.01


def atoms_in_cell():
    sg = gemmi.SpaceGroup(SPACE_GROUP)
    sites = set()
    for op in sg.operations():
        sites.add(tuple(round(c % 1.0, 6) % 1.0 for c in op.apply_to_xyz(list(SITE))))
    return sg, sorted(sites)


def reflections(sg, sites):
    """Unique reflections within the range: (hkl, multiplicity, d, |F|^2)."""
    smax = 2.0 * math.sin(math.radians((START + (NPTS - 1) * STEP) / 2.0)) / WAVE2
    hmax = int(A * smax) + 1
    f1, f2 = gemmi.cromer_liberman(z=14, energy=gemmi.hc / WAVE1)
    it92 = gemmi.Element("Si").it92
    ops = sg.operations()
    seen, out = set(), []
    for h in range(-hmax, hmax + 1):
        for k in range(-hmax, hmax + 1):
            for l in range(-hmax, hmax + 1):
                if (h, k, l) == (0, 0, 0) or (h, k, l) in seen:
                    continue
                d = A / math.sqrt(h * h + k * k + l * l)
                if 1.0 / d > smax or two_theta(d, WAVE1) < START:
                    continue
                orbit = {tuple(op.apply_to_hkl([h, k, l])) for op in ops.sym_ops}
                orbit |= {(-a, -b, -c) for a, b, c in orbit}
                seen |= orbit
                stol2 = 1.0 / (4.0 * d * d)
                f = (it92.calculate_sf(stol2) + f1 + 1j * f2) * math.exp(-8.0 * math.pi**2 * UISO * stol2)
                fhkl = sum(f * np.exp(2j * math.pi * (h * x + k * y + l * z)) for x, y, z in sites)
                out.append((max(orbit), len(orbit), d, abs(fhkl) ** 2))
    return sorted(out, key=lambda r: -r[2])


def pseudo_voigt(dx, sig, gam):
    """Unit-area pseudo-Voigt of the 1987 mixing rule; dx in hundredths of a degree."""
    gg = 2.35482 * max(math.sqrt(sig), 0.001)
    g = (gg**5 + 2.69269 * gg**4 * gam + 2.42843 * gg**3 * gam**2 + 4.47163 * gg**2 * gam**3
         + 0.07842 * gg * gam**4 + gam**5) ** 0.2
    r = gam / g
    eta = 1.36603 * r - 0.47719 * r * r + 0.11116 * r**3
    lor = 2.0 * g / (math.pi * (g * g + 4.0 * dx * dx))
    v = (g / 2.35482) ** 2
    gau = np.exp(np.maximum(-dx * dx / (2.0 * v), -20.0)) * 2.35482 / (g * 2.5066283)
    return eta * lor + (1.0 - eta) * gau


def profile(dx, asy, sig, gam):
    """Type 2: the pseudo-Voigt averaged over shifts 0..asy by Simpson's rule."""
    h = max(int(2.5 * abs(asy / (2.35482 * math.sqrt(sig) + gam))), 1)
    m = 2 * h
    total = np.zeros_like(dx)
    for j in range(1, m + 2):
        w = 1.0 if j in (1, m + 1) else (4.0 if j % 2 == 0 else 2.0)
        total += w * pseudo_voigt(dx + (j - 1) ** 2 / m**2 * asy, sig, gam)
    return total / (6.0 * h)


def shape(two_theta):
    """asy, sig, gam of a peak at two_theta (degrees) from the coefficients."""
    t = math.tan(math.radians(two_theta / 2.0))
    c = math.cos(math.radians(two_theta / 2.0))
    asy = COEF[6] / math.tan(math.radians(two_theta))
    sig = COEF[8] / c**2 + COEF[0] * t * t + COEF[1] * t + COEF[2]
    gam = COEF[3] / c + COEF[4] * t
    return asy, sig, gam


def two_theta(d, wave):
    return 2.0 * math.degrees(math.asin(wave / (2.0 * d)))


def lorentz_polarisation(tth):
    th = math.radians(tth / 2.0)
    return ((1.0 - POLA) + POLA * math.cos(2.0 * th) ** 2) / (math.sin(th) ** 2 * math.cos(th))


def pattern(refl):
    x = START + STEP * np.arange(NPTS)
    peaks = np.zeros(NPTS)
    intensities = []
    for _, mult, d, f2 in refl:
        if f2 < 1e-6:  # extinct by the glide and the diamond sites
            intensities.append(0.0)
            continue
        tth1 = two_theta(d, WAVE1)
        area = mult * f2 * lorentz_polarisation(tth1)
        intensities.append(area)
        asy, sig, gam = shape(tth1)
        for wave, ratio in ((WAVE1, 1.0), (WAVE2, KRATIO)):
            peaks += ratio * area * profile(100.0 * (x - two_theta(d, wave)), asy, sig, gam)
    # scale so that the strongest (111) peak stands PEAK_COUNTS above the background
    peaks *= PEAK_COUNTS / peaks.max()
    background = 60.0 + 3600.0 / x
    counts = np.random.default_rng(SEED).poisson(background + peaks)
    return x, counts, intensities


def raw_file(x, counts):
    lines = ["Silicon, Cu K-alpha 1 and 2, calculated with noise",
             f"BANK 1 {NPTS} {NPTS} CONS {100 * START:.0f} {100 * STEP:.0f} 0 0 FXY"]
    lines += [f"{100.0 * xi:10.2f}{float(c):11.2f}" for xi, c in zip(x, counts)]
    return "\n".join(lines) + "\n"


def record(key, value):
    text = (key.ljust(12) + value).ljust(80)
    assert len(text) == 80, text
    return text + "\r\n"


def prm_file():
    recs = [record("INS   BANK", f"{1:5d}"),
            record("INS   HTYPE", "  PXCR"),
            record("INS  1 ICONS", f"{WAVE1:10.5f}{WAVE2:10.5f}{0.0:10.1f}{'':10}{POLA:10.1f}{0:5d}{KRATIO:10.1f}"),
            record("INS  1I ITYP", f"{0:5d}{0.0:10.4f}{180.0:10.4f}{1:10d}"),
            record("INS  1PRCF1", f"{2:5d}{len(COEF):5d}{CUTOFF:10.4f}")]
    for r in range(0, len(COEF), 4):
        recs.append(record(f"INS  1PRCF1{r // 4 + 1}", "".join(f"{c:15.6E}" for c in COEF[r:r + 4])))
    return "".join(recs)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "examples")
    sg, sites = atoms_in_cell()
    assert len(sites) == 8, sites
    refl = reflections(sg, sites)
    x, counts, intensities = pattern(refl)
    top = max(intensities)
    print(f"{sg.xhm()}: {len(sites)} atoms in the cell, a = {A} A")
    print("  h  k  l  mult  d (A)    2-theta K-alpha 1   I/I(111)")
    for (hkl, mult, d, _), inten in zip(refl, intensities):
        if len({i % 2 for i in hkl}) > 1:  # mixed indices: absent in every face-centred cell
            continue
        print(f"{hkl[0]:3d}{hkl[1]:3d}{hkl[2]:3d}{mult:6d}{d:9.5f}{two_theta(d, WAVE1):14.4f}{100 * inten / top:14.1f}")
    with open(os.path.join(target, "SILICON.RAW"), "w", encoding="ascii", newline="\n") as f:
        f.write(raw_file(x, counts))
    with open(os.path.join(target, "CUKA.PRM"), "w", encoding="ascii", newline="") as f:
        f.write(prm_file())
    print(f"SILICON.RAW and CUKA.PRM written to {os.path.normpath(target)}")


if __name__ == "__main__":
    main()
