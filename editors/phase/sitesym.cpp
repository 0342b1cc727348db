// Site symmetry by brute force over every image of the position: at most 192 images, so the
// comparison is cheaper than any bookkeeping of special positions.
#include "editors/phase/sitesym.h"

#include <cmath>
#include <algorithm>

#include "editors/phase/sitesym_tables.h"
#include "lib/base/text.h"
#include "lib/base/units.h"

namespace vorn {
namespace {

// The image count is at most operators times centring vectors times two passes (plain and
// inverted).
constexpr int MAXIMG = MAXOPS * MAXCENT * 2;
constexpr int NCODES = 38;  // 30 cubic-axes rotations and 8 hexagonal-axes ones

// The double fmod also maps negative values into [0,1): -0.25 gives -0.25, then 0.75, then 0.75.
float into_cell(float c) { return std::fmod(std::fmod(c, 1.0f) + 1.0f, 1.0f); }

// Into the cell for the comparison: a component just below 1 is the same place as 0.
void for_compare(float y[3]) {
  for (int i = 0; i < 3; ++i) {
    y[i] = into_cell(y[i]);
    // With this, 0.99995 and 0.00001 both compare as near 0, within the 0.0002 tolerance used
    // below.
    if (y[i] > 0.9999f) y[i] = 0.0f;
  }
}

struct BitCode {
  int code;  // site rotation code (balanced ternary)
  int bit;
};

// The site rotation codes of the bit table, built once from its triplets.
const std::array<BitCode, NCODES>& bit_codes() {
  // The table is built on the first call. Each bit gives its cubic triplet, its hexagonal triplet,
  // or both, and empty ones are skipped. Only the first NCODES codes are stored.
  static const std::array<BitCode, NCODES> codes = [] {
    std::array<BitCode, NCODES> c{};
    int n = 0;
    for (int bit = 1; bit <= sitetab::NSITEBIT; ++bit) {
      const sitetab::SiteBit& b = sitetab::site_bit(bit);
      for (std::string_view t : {b.cubic, b.hexagonal}) {
        if (t.empty()) continue;
        SymOp op;
        parse_triplet(t, op);
        if (n < NCODES) c[static_cast<std::size_t>(n)] = {op.ternary_rotation_code(), bit};
        ++n;
      }
    }
    return c;
  }();
  return codes;
}

// A linear search; 0 means the rotation carries no site bit.
int bit_of_code(int code) {
  for (const BitCode& b : bit_codes())
    if (b.code == code) return b.bit;
  return 0;
}

}  // namespace

void FNDSITPG(const float XYZ[3], const SymCom& sym, int& MULT, int& IPG, SiteOps& IOPS, std::string& STSYM) {
  float x[3];
  for (int i = 0; i < 3; ++i) x[i] = into_cell(XYZ[i]);

  // Images in generation order: centring vector, plain then inverted pass, operator.
  const int nops = std::min(std::max(sym.NOPS, 0), MAXOPS);
  // At least one centring vector is always used, so the origin pass always runs.
  const int ncent = std::min(std::max(sym.NCENT, 1), MAXCENT);
  // The inverted pass runs only when CENTRO is 1.
  const int npass = sym.CENTRO == 1 ? 2 : 1;
  float img[MAXIMG][3];
  int tag[MAXIMG];
  int code[MAXIMG];
  int neq = 0;
  for (int v = 1; v <= ncent; ++v)
    for (int pass = 0; pass < npass; ++pass)
      for (int k = 1; k <= nops; ++k) {
        const SymOp op = unpack_op(sym.OPS, k);
        const float sign = pass == 0 ? 1.0f : -1.0f;
        for (int i = 1; i <= 3; ++i) {
          // Translations are in twelfths, so t = 6 adds 0.5.
          float y = static_cast<float>(op.r(i, 1)) * x[0] + static_cast<float>(op.r(i, 2)) * x[1] +
                    static_cast<float>(op.r(i, 3)) * x[2] + static_cast<float>(op.t(i)) / 12.0f;
          // The inverted pass negates R x + t before the centring vector is added.
          img[neq][i - 1] = sign * y + sym.CENTV(i, v);
        }
        // The tag is k + 100(v - 1), negated for the inverted pass; for example, operator 3 with
        // centring 2, inverted, gives -103. Later code only tests whether a tag is 0.
        tag[neq] = (k + 100 * (v - 1)) * (pass == 0 ? 1 : -1);
        code[neq] = op.ternary_rotation_code() * (pass == 0 ? 1 : -1);
        ++neq;
      }

  float first[3] = {x[0], x[1], x[2]};
  for_compare(first);
  // Image 0 is never compared. It stands for the position itself, as IOPS(1) = 1 and the 1 + in
  // MULT assume.
  for (int n = 1; n < neq; ++n) {
    for_compare(img[n]);
    if (std::fabs(img[n][0] - first[0]) < 0.0002f && std::fabs(img[n][1] - first[1]) < 0.0002f &&
        std::fabs(img[n][2] - first[2]) < 0.0002f)
      tag[n] = 0;
  }

  // Hexagonal-axes Laue classes 8 to 12 start with HEXBIT set, so the bit table reads their
  // rotations in the hexagonal setting.
  int mask = sym.LAUE >= 8 && sym.LAUE <= 12 ? 1 << (sitetab::HEXBIT - 1) : 0;
  IOPS = SiteOps{};
  IOPS[1] = 1;
  int listed = 1, invariant = 0;
  for (int n = 1; n < neq; ++n) {
    if (tag[n] != 0) continue;
    ++invariant;
    const int bit = bit_of_code(code[n]);
    if (bit == 0) continue;
    mask |= 1 << (bit - 1);
    // At most 49 image numbers are stored, as 1-based numbers (n + 1).
    if (listed < SiteOps::size() - 1) IOPS[++listed] = n + 1;
  }
  IOPS[50] = listed;
  // When only HEXBIT is set, no symmetry was found. The mask becomes 0, the same as a general
  // position in any other group.
  if (mask == 1 << (sitetab::HEXBIT - 1)) mask = 0;
  // With 8 images of which 3 others coincide with the position, MULT = 8 / 4 = 2.
  MULT = neq / (1 + invariant);

  IPG = 0;
  // The first table row whose mask matches exactly gives IPG.
  for (int row = 1; row <= sitetab::NSITEPG; ++row)
    if (sitetab::site_point_group(row).mask == mask) {
      IPG = row;
      break;
    }
  if (IPG == 0) {
    unit_write(6, "(A,I11,A)", " *** ISYM =", mask, " is not in the table.  ***");
    STSYM = "ERROR   ";
  } else {
    STSYM = std::string(sitetab::site_point_group(IPG).symbol);
  }
}

void FNDSITSYM(const float XYZ[3], const SymCom& sym, int& MULT, SiteIcon& ICON, SiteFcon& FCON,
               std::string& STSYM, int& IPG, SiteOps& IOPS) {
  FNDSITPG(XYZ, sym, MULT, IPG, IOPS, STSYM);
  // A site the table lacks keeps every parameter free, as a general position would.
  const int xyz = IPG > 0 ? sitetab::site_point_group(IPG).xyz_class : sitetab::NXYZCLASS;
  const int uij = IPG > 0 ? sitetab::site_point_group(IPG).uij_class : sitetab::NUIJCLASS;
  // Slot 1 of ICON and FCON is always 1; the coordinates and Uij follow from slot 2 onward.
  ICON[1] = 1;
  FCON[1] = 1.0f;
  for (int i = 1; i <= 3; ++i) {
    ICON[1 + i] = sitetab::xyz_class(xyz).par[static_cast<std::size_t>(i - 1)];
    FCON[1 + i] = sitetab::xyz_class(xyz).fac[static_cast<std::size_t>(i - 1)];
  }
  for (int i = 1; i <= 6; ++i) {
    ICON[4 + i] = sitetab::uij_class(uij).par[static_cast<std::size_t>(i - 1)];
    FCON[4 + i] = sitetab::uij_class(uij).fac[static_cast<std::size_t>(i - 1)];
  }
}

// A wrapper that runs FNDSITSYM on SYMCOM and discards the constraints, IPG and IOPS.
void site_symbol_and_multiplicity(const float XYZ[3], std::string& STSYM, int& MULT) {
  int ipg = 0;
  SiteIcon icon;
  SiteFcon fcon;
  SiteOps iops;
  FNDSITSYM(XYZ, SYMCOM, MULT, icon, fcon, STSYM, ipg, iops);
}

void UIJSYM(const float XYZ[3], float U[6]) {
  int mult = 0, ipg = 0;
  SiteIcon icon;
  SiteFcon fcon;
  SiteOps iops;
  std::string stsym(8, ' ');
  FNDSITSYM(XYZ, SYMCOM, mult, icon, fcon, stsym, ipg, iops);
  // p only runs to 5 because every pair needs a later q. A p that is held fixed (parameter 0 or
  // less) constrains nothing.
  for (int p = 1; p <= 5; ++p) {
    if (icon[p + 4] <= 0) continue;
    for (int q = p + 1; q <= 6; ++q) {
      bool reset = false;
      if (icon[q + 4] == 0 && U[q - 1] != 0.0f) {
        U[q - 1] = 0.0f;
        reset = true;
      } else if (icon[q + 4] == icon[p + 4] && U[q - 1] / fcon[q + 4] != U[p - 1] / fcon[p + 4]) {
        U[q - 1] = U[p - 1] * fcon[q + 4] / fcon[p + 4];
        reset = true;
      }
      if (reset) unit_write(6, "(A,I3,A)", " Anisotropic atom Uij ", q, " reset to match site symmetry");
    }
  }
}

}  // namespace vorn
