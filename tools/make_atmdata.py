#!/usr/bin/env python3
"""Write data/atmdata.dat, the installation's atom data file, from published tables.

The figures are read through Debian's scientific Python packages (run this on a
machine that has them; the build never runs this script, it uses the committed file):

  python3-cctbx          X-ray four-Gaussian coefficients of International Tables
                         Vol. C (1992) Table 6.1.1.4; natural-element neutron
                         scattering lengths and absorption cross-sections of
                         Sears (1992), Neutron News 3(3) 26-37
  python3-periodictable  atomic weights, isotope masses, incoherent cross-sections and
                         isotope neutron data (Rauch & Waschkowski 2003, the update of
                         Sears 1992), magnetic <j0>/<j2> coefficients of International
                         Tables Vol. C Section 4.4.5, covalent radii
  python3-xraydb         X-ray mass attenuation coefficients (Elam, Ravel & Sieber 2002)

Usage: tools/make_atmdata.py [output]   (default: data/atmdata.dat beside this folder)

Layout of every line: columns 1-2 atomic number, 4-5 element symbol, 1-12 the key,
13-80 the value, which is copied unchanged into an experiment record, so each number
must stand in the columns of the record layout that reads it.
"""

import math
import os
import sys

import periodictable as pt
import periodictable.covalent_radius  # noqa: F401  (loads the radii into the table)
import xraydb
from cctbx.eltbx import neutron as cctbx_neutron
from cctbx.eltbx import xray_scattering

# Symbols as the program's element table holds them: H, then helium (2) to californium (98).
LAST_Z = 98

# Tube wavelengths (K-alpha-1, angstroms) of the "_XAB" values, in record order.
TUBES = [("Cr", 2.28970), ("Fe", 1.93604), ("Cu", 1.54056), ("Mo", 0.70930), ("Ag", 0.55941)]
HC_EV_A = 12398.4198  # h c in eV angstrom
AVOGADRO_E24 = 0.602214076  # Avogadro's number / 1e24: cm2/g x g/mol -> barns/atom
THERMAL_WAVELENGTH = 1.798  # angstroms, where absorption cross-sections are tabulated
MAX_GROUP = 24  # lines after an element's first line; the reader collects 25 with the next group's first


def fixed(value, width, max_dec, sig=3, need_point=True):
    """The value right-justified in `width` columns, never wider than the field: with a
    blank before it (so the columns stay readable) when that keeps `sig` significant
    digits, else with as many decimals (up to max_dec) as fill the field."""

    def text(dec):
        t = f"{value:.{dec}f}" + ("." if dec == 0 and need_point else "")
        return t[1:] if t.startswith("-") and float(t) == 0.0 else t

    lead = math.floor(math.log10(abs(value))) if value != 0 else 0
    min_dec = min(max(sig - lead - 1, 0), max_dec)
    for dec in range(max_dec, min_dec - 1, -1):
        if len(text(dec)) < width:
            return text(dec).rjust(width)
    for dec in range(max_dec, -1, -1):
        if len(text(dec)) <= width:
            return text(dec).rjust(width)
    if not need_point and len(f"{value:.0f}") <= width:
        return f"{value:.0f}".rjust(width)
    raise ValueError(f"{value} does not fit {width} columns")


def key(z, sym, rest=""):
    """12-character key: Z in columns 1-2, the symbol right-justified in 4-5, then rest."""
    k = f"{z:2d} {sym.upper():>2s}{rest}"
    assert len(k) <= 12, k
    return k.ljust(12)


def line(k, value):
    assert len(k) == 12, k
    assert len(value) <= 68, (k, value)
    return (k + value).rstrip()


def xray_labels():
    """Labels of the coefficient table by atomic number: neutral atom first, then the ions."""
    by_z = {}
    for entry in xray_scattering.it1992_iterator():
        label = entry.label()
        if label.endswith("iso"):
            continue  # an alternative hydrogen set, not a separate atom type
        sym = label.rstrip("0123456789+-").replace("val", "")
        by_z.setdefault(pt.elements.symbol(sym).number, []).append(label)
    return by_z


def xray_suffix(label):
    """Key columns 6-7 of an X-ray line: '', 'V', or the charge as sign and digit."""
    if label.endswith("val"):
        return "V"
    digits = label.rstrip("+-").lstrip("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")
    if not digits:
        return ""
    assert len(digits) == 1, label
    return label[-1] + digits


def xray_value(label):
    c = xray_scattering.it1992(label, True).fetch()
    nums = []
    for a, b in zip(c.array_of_a(), c.array_of_b()):
        nums += [a, b]
    nums.append(c.c())
    assert len(nums) == 9
    return "".join(fixed(x, 7, 4, 4) for x in nums)


def neutron_value(weight, b_fm, incoherent, absorption):
    """Atomic weight, scattering length (1e-12 cm), incoherent cross-section and the
    absorption cross-section per angstrom of wavelength (barns); "(F7.0,3F6.0)"."""
    return (fixed(weight, 7, 3, 5) + fixed(b_fm / 10.0, 6, 4) + fixed(incoherent, 6, 4, need_point=False)
            + fixed(absorption / THERMAL_WAVELENGTH, 6, 4, need_point=False))


def natural_neutron(el):
    """b and absorption of the natural element from Sears (1992) where that table has it."""
    data = el.neutron
    incoherent = data.incoherent if data is not None and data.incoherent is not None else 0.0
    try:
        sears = cctbx_neutron.neutron_news_1992_table(el.symbol, True)
        return sears.bound_coh_scatt_length().real, incoherent, sears.abs_cross_sect()
    except (RuntimeError, ValueError):
        pass
    if data is not None and data.b_c is not None:
        return data.b_c, incoherent, data.absorption or 0.0
    return 0.0, 0.0, 0.0  # no measured values: the element still serves X-ray work


def isotopes(el):
    out = []
    for mass in el.isotopes:
        iso = el[mass]
        data = iso.neutron
        if data is None or data.b_c is None:
            continue
        out.append((mass, iso.mass, data.b_c, data.incoherent or 0.0, data.absorption or 0.0))
    return out


def magnetic_values(el, charge):
    ff = getattr(el, "magnetic_ff", None)
    if not ff or charge not in ff:
        return None

    def coeffs(t):
        a1, b1, a2, b2, a3, b3, c = t
        nums = [(a1, b1), (a2, b2), (a3, b3), (0.0, 0.0)]
        return "".join(fixed(a, 7, 4) + fixed(b, 7, 3) for a, b in nums) + fixed(c, 7, 4)

    j0 = getattr(ff[charge], "j0", None)
    if j0 is None:
        return None
    j2 = getattr(ff[charge], "j2", None) or (0.0,) * 7  # <j2> unknown: dipole term left out
    return coeffs(j0), coeffs(j2) + fixed(2.00, 5, 2)


def absorption_value(el, weight):
    cols = []
    for i, (_, wavelength) in enumerate(TUBES):
        mu_rho = xraydb.mu_elam(el.symbol, HC_EV_A / wavelength, kind="total")
        barns = float(mu_rho) * weight / AVOGADRO_E24
        cols.append(fixed(barns, 7 if i == 0 else 6, 3, need_point=False))
    return "".join(cols)


def size_text(el):
    radius = getattr(el, "covalent_radius", None)
    text = f"{el.name.capitalize():<13s} At.wt.{el.mass:9.3f}"
    if radius:
        text += f"   Cov.radius {radius:4.2f} A"
    return text


def element_lines(z, labels):
    el = pt.elements[z]
    sym = el.symbol
    out = [line(key(z, sym, "#"), el.name.capitalize())]
    charges = {}
    for label in labels:
        suffix = xray_suffix(label)
        out.append(line(key(z, sym, suffix), xray_value(label)))
        if suffix == "":
            charges[0] = suffix
        elif suffix[0] == "+":
            charges[int(suffix[1])] = suffix
    b, inc, absorb = natural_neutron(el)
    out.append(line(key(z, sym, "_"), neutron_value(el.mass, b, inc, absorb)))
    for mass, weight, b, inc, absorb in isotopes(el):
        out.append(line(key(z, sym, f"_{mass}"), neutron_value(weight, b, inc, absorb)))
    # magnetic lines only for the types that have X-ray lines: no other type can be set up
    for charge, suffix in sorted(charges.items()):
        mag = magnetic_values(el, charge)
        if mag:
            out.append(line(key(z, sym, suffix.ljust(3) + "M"), mag[0]))
            out.append(line(key(z, sym, suffix.ljust(3) + "N"), mag[1]))
    out.append(line(key(z, sym, "_XAB"), absorption_value(el, el.mass)))
    out.append(line(key(z, sym, "_SIZ"), size_text(el)))
    if len(out) - 1 > MAX_GROUP:
        raise SystemExit(f"{sym}: {len(out) - 1} lines after the first, more than the reader collects")
    return out


HEADER = [
    "** VORN atom data file, written by tools/make_atmdata.py from published tables.",
    "** Columns 1-2 atomic number, 1-12 key, 13-80 value (copied into the records).",
    "** X-ray: a1,b1,a2,b2,a3,b3,a4,b4,c of International Tables Vol. C (1992)",
    "**   Table 6.1.1.4; V after the symbol = valence form.",
    "** Neutron, '_' + isotope: atomic weight, bound coherent scattering length",
    "**   (1e-12 cm), incoherent cross-section (barns), absorption cross-section at",
    "**   1.798 A divided by 1.798 (barns/A); natural elements Sears (1992), isotopes",
    "**   and incoherent terms Rauch & Waschkowski (2003); 0 where none is known.",
    "** Magnetic: M = <j0>, N = <j2> and g = 2.00, International Tables Vol. C 4.4.5.",
    "** _XAB: X-ray attenuation cross-sections (barns/atom) at the K-alpha-1 lines of",
    "**   Cr, Fe, Cu, Mo, Ag (2.2897, 1.9360, 1.5406, 0.7093, 0.5594 A),",
    "**   Elam, Ravel & Sieber (2002).",
    "** _SIZ: element name, atomic weight and covalent radius.",
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "atmdata.dat")
    by_z = xray_labels()
    lines = list(HEADER)
    for z in range(1, LAST_Z + 1):
        lines += element_lines(z, by_z.get(z, []))
    for text in lines:
        assert len(text) <= 80, text
    with open(target, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    print(f"{len(lines)} lines written to {os.path.normpath(target)}")


if __name__ == "__main__":
    main()
