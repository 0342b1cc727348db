// The magnetic form-factor editor: <j0> and <j2> coefficients and the Lande g factor of one
// atom type.
#include <string>
#include <vector>

#include "editors/common/ask_field.h"
#include "editors/phase/formfactor_internal.h"
#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/datafiles/atomdata.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"

namespace vorn {
namespace {

struct Magnetic {
  // Type, label and key start as 8, 4 and 6 blanks, the widths FFLABEL fills. j0 and j2 hold nine
  // 1-based coefficients, in the order A1,B1,..,A4,B4,C.
  std::string type = blanks(8), label = blanks(4), nkey = blanks(6);
  Array1<float> j0{9, 0.0f}, j2{9, 0.0f};
  float g = 0;
};

// Pairs of F7.4 and F7.3, then C in F7.4: the coefficient part of both records.
std::string coefficient_fields(const Array1<float>& c, bool& overflow) {
  std::string v;
  // Each A takes seven columns with four decimals, each B seven columns with three, and C seven
  // columns with four: 63 columns in all. The <j2> record adds g in five more.
  for (int k = 1; k <= 4; ++k) v += ff_field(c[2 * k - 1], 7, 4, &overflow) + ff_field(c[2 * k], 7, 3, &overflow);
  return v + ff_field(c[9], 7, 4, &overflow);
}

bool read_coefficients(int iexp, const std::string& key, Array1<float>& c, float* g) {
  // c is zeroed first, so a missing record yields all-zero coefficients.
  c.fill(0.0f);
  std::string v;
  if (read_exact(iexp, key, v) != 0) return false;
  // When G is given, g is read from the five columns after the nine seven-column fields, that is,
  // columns 64 to 68.
  if (g)
    layout_read("(9F7.0,F5.0)", v, c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], *g);
  else
    layout_read("(9F7.0)", v, c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9]);
  return true;
}

void choose_type(int iexp, Magnetic& m) {
  int mode = 1;
  // Asks again, with mode 0 in place of 1, until the type has an X-ray AFAC record. So a magnetic
  // type must already have X-ray data.
  for (;;) {
    ASKSTR("Enter atom type", mode, m.type);
    m.type = blank_controls(m.type);  // it becomes a key
    UPSTRG(m.type);
    FFLABEL(m.type, m.label, m.nkey);
    const std::string key = afac_key(m.type, AfacKind::XRay);
    std::string v;
    if (!key.empty() && read_exact(iexp, key, v) == 0) break;
    ff_say(" Atom " + m.label + " not found - try again");
    mode = 0;
  }
  // g is cleared so that a missing <j2> record leaves it at 0, which magnetic_ff reads as 2.
  m.g = 0;
  if (!read_coefficients(iexp, afac_key(m.type, AfacKind::MagJ0), m.j0, nullptr))
    ff_say(" No <j0> form factor information for " + m.label + " is present.");
  if (!read_coefficients(iexp, afac_key(m.type, AfacKind::MagJ2), m.j2, &m.g))
    ff_say(" No <j2> form factor information for " + m.label + " is present.");
}

void list_magnetic(const Magnetic& m) {
  ff_say(" <j0> F-factor is expressed in the form : ");
  ff_say(" A(I)*EXP(-B(I)*SQ) + C , I=1 to 4");
  ff_say(" <j2> F-factor is expressed in the form : ");
  ff_say(" [A(I)*EXP(-B(I)*SQ) + C]*SQ , I=1 to 4");
  ff_say(" where SQ is (Sin theta/lambda)**2 ");
  ff_say(" <j0> Magnetic form-factor coeffs. for " + m.label + " are");
  list_ff_coefficients(m.j0);
  // At s=0 every exponential is 1, so the <j0> value there is the sum of the A terms and C.
  const float mff0 = m.j0[1] + m.j0[3] + m.j0[5] + m.j0[7] + m.j0[9];
  unit_write(6, "(A,F10.5)", " mff(0) = ", mff0);
  ff_say(" <j2> Magnetic form-factor coeffs. for " + m.label + " are");
  list_ff_coefficients(m.j2);
  unit_write(6, "(A,F6.2)", " Lande g factor = ", m.g);
}

}  // namespace

float magnetic_ff(const Array1<float>& j0, const Array1<float>& j2, float g, float s) {
  // A g of 0 is what a missing record reads as; the formula takes the spin-only value then.
  const float geff = g == 0.0f ? 2.0f : g;
  const float sq = s * s;
  // The result is j0 + (2/g - 1) s^2 j2. With g=2 the factor is 0 and j2 drops out. With g=1 the
  // factor is 1, so at s=0.5 the j2 part adds 0.25 times its value.
  return ff_value(j0, s) + (2.0f / geff - 1.0f) * (sq * ff_value(j2, s));
}

// Starts by asking for an atom type. A, C and F go straight to the listing, and G goes straight to
// U so a new g is written at once. Every other command returns to the menu.
void EDTMFF(int IEXP) {
  Magnetic m;
  FFTable table;
  char cmd = 'A';
  for (;;) {
    switch (cmd) {
      case 'A': choose_type(IEXP, m); break;
      case 'C': {
        ask_ff_coefficients(m.j0, "Enter ");
        std::string yes = "N";
        ASKSTR("Do you want to modify the <j2> values (Y/<N>)?", 1, yes);
        UPSTRG(yes);
        // Any answer not starting with Y leaves <j2> untouched.
        if (yes[0] == 'Y') ask_ff_coefficients(m.j2, "Enter <j2> ");
        break;
      }
      case 'E': EDTFFTB(table); break;
      case 'F':
        // A refused fit leaves the <j2> terms and g as they were: a later U must not lose them.
        if (FITFF(table, m.j0)) {
          m.g = 2.0f;
          m.j2.fill(0.0f);
        }
        break;
      case 'G':
        unit_write(6, "(A,F6.2)", " Current Lande g factor = ", m.g);
        ask_ff_number("Enter new Lande g factor (non-zero)", 0, 5, m.g);
        // A zero g is replaced by 2, the same value a missing record stands for.
        if (m.g == 0.0f) m.g = 2.0f;
        unit_write(6, "(A,F6.2)", " New Lande g factor = ", m.g);
        break;
      case 'L': list_magnetic(m); break;
      case 'P': {
        Array1<float> s(100), f(100);
        // 100 points from s=0 to 0.99 in steps of 0.01.
        for (int i = 1; i <= 100; ++i) {
          s[i] = 0.01f * static_cast<float>(i - 1);
          f[i] = magnetic_ff(m.j0, m.j2, m.g, s[i]);
        }
        const std::string title1 = "Magnetic form factor for " + m.label;
        plot_model(title1, "Mag. scat. fac.", s, f, 0.99f, table, 5);
        break;
      }
      case 'R': read_ff_file(table, true); break;
      case 'U': {
        // Both records are made before either is written.
        bool over0 = false, over2 = false;
        // Both keys come from m.type, so U writes the records of the type chosen last with A.
        const std::string k0 = afac_key(m.type, AfacKind::MagJ0), k2 = afac_key(m.type, AfacKind::MagJ2);
        const std::string v0 = coefficient_fields(m.j0, over0);
        const std::string v2 = coefficient_fields(m.j2, over2) + ff_field(m.g, 5, 2, &over2);
        // The message names the record that cannot hold its values.
        check_stored(k0, over0);
        check_stored(k2, over2);
        WRITEXP(IEXP, k0, v0);
        WRITEXP(IEXP, k2, v2);
        break;
      }
      default: return;  // X
    }
    if (cmd == 'A' || cmd == 'C' || cmd == 'F') {
      cmd = 'L';
      continue;
    }
    if (cmd == 'G') {
      cmd = 'U';
      continue;
    }
    // F is offered only while the table holds points; the prompt and the letters follow this.
    const bool fit = table.N > 0;
    std::vector<std::string> help = {"  <?> - Type this help listing",
                                     "  A a - Edit magnetic form factor data for atom type \"a\"",
                                     "  C   - Change values of coefficients", "  E   - Edit form factor data"};
    if (fit) help.push_back("  F   - Fit form factor coeffs. to data");
    for (const char* l :
         {"  G   - Modify Lande g factor", "  L   - List the current values and information",
          "  R   - Read form factor data from file", "  P   - Plot form factor curve",
          "  U   - Update experiment file with new coefficients", "  X   - Exit to least squares editing menu"})
      help.push_back(l);
    cmd = ff_menu(fit ? "Magnetic form factor editing options - (<?>,A,C,E,F,G,L,P,R,U,X)"
                      : "Magnetic form factor editing options - (<?>,A,C,E,G,L,P,R,U,X)",
                  help, fit ? "ACEFGLPRUX" : "ACEGLPRUX");
  }
}

}  // namespace vorn
