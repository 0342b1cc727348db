// Readable records of phases, histograms and a second experiment file to copy phases from:
// the fixtures of the phase menu, in process and through DOVRALT.
#pragma once
#include <string>
#include <vector>

#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "tests/support/support.h"

namespace vorn::test {

inline std::string digit(int n) { return std::string(1, static_cast<char>('0' + n)); }

// The phase-type list of nine entries.
inline std::string nphas(const std::vector<int>& types) {
  std::string v;
  for (int t : types) {
    std::string n = std::to_string(t);
    v += std::string(5 - n.size(), ' ') + n;
  }
  return rec(" EXPR NPHAS ", v);
}

// The records of a cubic (F m -3 m, a 5.43) or hexagonal (P 63/m m c, a 3.2, c 5.1) phase.
inline std::vector<std::string> phase(int n, const std::string& name, bool cubic = true, int natom = 0) {
  const std::string p = "CRS" + digit(n) + "  ";
  std::string count = std::to_string(natom);
  return {rec(p + "  PNAM", "  " + name),
          rec(p + " NATOM", std::string(5 - count.size(), ' ') + count),
          rec(p + "SG SYM", cubic ? "  F m -3 m" : "  P 63/m m c"),
          rec(p + "ABC   ", cubic ? "  5.430000  5.430000  5.430000    Y    2" : "  3.200000  3.200000  5.100000    N    0"),
          rec(p + "ANGLES", cubic ? "   90.0000   90.0000   90.0000" : "   90.0000   90.0000  120.0000"),
          rec(p + "CELVOL", cubic ? "        160.103" : "         45.229")};
}

// Record A of a standard atom, record B of an isotropic one (CODE in value columns 63-66), and
// the one record of a macromolecular atom.
inline std::string atom_a(const std::string& type, float x, const std::string& name, int mult) {
  return layout_write("(2X,A,4F10.6,A,I4,1X,3A)", fit(type, 8), x, x, x, 1.0f, fit(name, 8), mult, "0", "0", "0");
}
inline std::string atom_b(float uiso, const std::string& code) {
  return layout_write("(F10.6,50X,2X,4A)", uiso, code.substr(0, 1), code.substr(1, 1), code.substr(2, 1),
                      code.substr(3, 1));
}
inline std::string macro_atom(const std::string& type, float x, const std::string& name) {
  return layout_write("(2X,A8,F6.4,3F8.5,F6.4,A8,A2,I4,6A1)", fit(type, 8), 1.0f, x, x, x, 0.05f, fit(name, 8),
                      " 1", 1, "C", "C", "C", "0", "0", "0");
}

// The record with that key gets the value.
inline void replace(std::vector<std::string>& lines, const std::string& key, const std::string& value) {
  for (std::string& l : lines)
    if (l.compare(0, 12, fit(key, 12)) == 0) l = rec(key, value);
}

inline void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// Histogram 1 a neutron and histogram 2 an X-ray powder histogram, with the profile records the
// default pair records are copied from; both use the phases whose list entries are given.
inline std::vector<std::string> two_histograms(const std::vector<int>& neutron, const std::vector<int>& xray) {
  const std::string coef = "   1.000000E+00   2.000000E+00   3.000000E+00   4.000000E+00";
  std::vector<std::string> r = {rec(" EXPR  NHST ", "    2"), rec(" EXPR  HTYP1", "  PNC  PXC ")};
  int j = 1;
  for (const auto* list : {&neutron, &xray}) {
    const std::string h = "HST  " + digit(j++);
    r.push_back(rec(h + " NPHAS", nphas(*list).substr(12)));
    r.push_back(rec(h + "BAKGD ", "    2    3    Y    0    Y"));  // the histogram has its defaults
    r.push_back(rec(h + "CHI   ", "    0.0000"));
    r.push_back(rec(h + "PRCF1 ", "    1    4   0.01000"));
    r.push_back(rec(h + "PRCF11", coef));
  }
  return r;
}

// Nine cubic phases of the types given; phase 1 holds two atoms.
inline std::vector<std::string> nine_phases(const std::vector<int>& types) {
  std::vector<std::string> r = {rec("      DESCR ", "  Nine phases"), rec("     VERSION", "    6"), nphas(types)};
  for (int n = 1; n <= 9; ++n) append(r, phase(n, "Phase " + digit(n), n != 2, n == 1 ? 2 : 0));
  append(r, {rec("CRS1  AT  1A", atom_a("SI", 0.125f, "SI1", 8)), rec("CRS1  AT  1B", atom_b(0.01f, "I   ")),
             rec("CRS1  AT  2A", atom_a("O", 0.0f, "O1", 4)), rec("CRS1  AT  2B", atom_b(0.02f, "I   "))});
  return r;
}

// Another experiment file: phase 2 a standard phase with two atoms (the second of a type the
// atom data file lacks), phase 4 a macromolecular phase whose atom keys end in hexadecimal digits.
inline std::vector<std::string> source_file() {
  return {rec("      DESCR ", "  Source of phases"),
          rec("     VERSION", "    6"),
          nphas({0, 2, 0, 4, 0, 0, 0, 0, 0}),
          rec("CRS2    PNAM", "  Quartz"),
          rec("CRS2   NATOM", "    2"),
          rec("CRS2  ABC   ", "  4.913000  4.913000  5.405000    Y    3"),
          rec("CRS2  ANGLES", "   90.0000   90.0000  120.0000"),
          rec("CRS2  SG SYM", "  P 32 2 1"),
          rec("CRS2  EXTSN ", "    1  YYY   0.50000"),
          rec("CRS2  AT  1A", atom_a("SI", 0.47f, "SI1", 3)),
          rec("CRS2  AT  1B", atom_b(0.01f, "IXYZ")),
          rec("CRS2  AT  2A", atom_a("ZZ", 0.41f, "O1", 6)),
          rec("CRS2  AT  2B", atom_b(0.02f, "IXYZ")),
          rec("CRS2  AT  2M", "   1.00000   0.00000   0.00000 MYZW"),
          rec("CRS4    PNAM", "  Lysozyme"),
          rec("CRS4   NATOM", "    3"),
          rec("CRS4  SG SYM", "  P 43 21 2"),
          rec("CRS4  AT0001", macro_atom("N", 0.1f, "N    LYS")),
          rec("CRS4  AT000A", macro_atom("C", 0.2f, "CA   LYS")),
          rec("CRS4  AT000B", macro_atom("O", 0.3f, "O    LYS")),
          rec("ZZZZZZZZZZZZ", "  Last EXP file record")};
}

}  // namespace vorn::test
