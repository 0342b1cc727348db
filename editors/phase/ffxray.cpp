// The form-factor menu and the X-ray and neutron form-factor editors of one atom type.
#include <string>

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

// The atom type an editor works on.
struct FFType {
  // The type as typed, up to eight columns; it is the base of every record key.
  std::string type = blanks(8);
  std::string label = blanks(4);
  std::string nkey = blanks(6);
  // A type is special when its label starts with Q; for example, FFLABEL makes "QA" into "QA  ".
  // Special types keep a table in place of coefficients.
  bool special() const { return label[0] == 'Q'; }
};

// Asks until a special type or one whose " AFAC" records can exist is named; the key of the
// record of kind KIND comes back ("" for a special type).
std::string ask_type(FFType& t, AfacKind kind) {
  // The first prompt uses mode 1, and every retry uses mode 0.
  int mode = 1;
  for (;;) {
    ASKSTR(" Enter atom type (QA,.. for special)", mode, t.type);
    t.type = blank_controls(t.type);  // it becomes a key
    UPSTRG(t.type);
    FFLABEL(t.type, t.label, t.nkey);
    // A special type needs no key, since its data are the table records.
    if (t.special()) return "";
    const std::string key = afac_key(t.type, kind);
    // An empty key from afac_key means the name is not an atom type.
    if (!key.empty()) return key;
    ff_say(" **** " + trim_right(t.type) + " is not an atom type - try again ****");
    mode = 0;
  }
}

std::string xray_record(const Array1<float>& coef, bool& overflow) {
  std::string v;
  // Nine seven-column fields, 63 columns in all, each with four decimals unless that overflows.
  for (int i = 1; i <= 9; ++i) v += ff_field(coef[i], 7, 4, &overflow);
  return v;
}

void list_xray(const FFType& t, const Array1<float>& coef, const FFTable& table) {
  // A special type has only its table to list.
  if (t.special()) {
    list_ff_table(table);
    return;
  }
  ff_say(" F-factor is expressed in the form : ");
  ff_say(" A(I)*EXP(-B(I)*SQ) + C , I=1 to 4");
  ff_say(" where SQ is (Sin theta/lambda)**2 ");
  ff_say(" X-ray form-factor coeffs.  for " + cols(t.label, 1, 2) + " are");
  list_ff_coefficients(coef);
  // At s=0 the model is the sum of the A terms and C.
  const float ff0 = coef[1] + coef[3] + coef[5] + coef[7] + coef[9];
  unit_write(6, "(A,F10.5)", " ff(0) = ", ff0);
}

// A special type's table alone, over its own range.
void plot_special(const std::string& title1, std::string_view ylab, const FFTable& table) {
  if (table.N <= 0) {
    ff_say(" No form factor table present");
    return;
  }
  // The table's own points are plotted, over the range from the first to the last sin
  // theta/lambda.
  plot_ff(title1, "Special curve", ylab, table.STL, table.FF, table.N, table.STL[1], table.STL[table.N], nullptr, 5);
}

void plot_xray(const FFType& t, const Array1<float>& coef, const FFTable& table) {
  const std::string title1 = "X-ray form factor for " + t.label;
  if (t.special()) {
    plot_special(title1, "X-ray scat. fac.", table);
    return;
  }
  Array1<float> s(100), f(100);
  // 100 points from s=0 to 1.98 in steps of 0.02, twice the magnetic range.
  for (int i = 1; i <= 100; ++i) {
    s[i] = 0.02f * static_cast<float>(i - 1);
    f[i] = ff_value(coef, s[i]);
  }
  plot_model(title1, "X-ray scat. fac.", s, f, 1.98f, table, 4);
}

}  // namespace

// Fills COEF in place in the order A(k), B(k) for k=1..4, then C, each as a seven-column field.
// TAG begins every prompt.
void ask_ff_coefficients(Array1<float>& coef, const std::string& tag) {
  for (int k = 1; k <= 4; ++k) {
    const std::string n = std::to_string(k);
    ask_ff_number(tag + "A(" + n + ") & B(" + n + ")", -1, 7, coef[2 * k - 1]);
    ask_ff_number(tag + "B(" + n + ")", 1, 7, coef[2 * k]);
  }
  ask_ff_number(tag + "C", -1, 7, coef[9]);
}

// Runs the chosen editor until X; each editor comes back here on its own X.
void EDTFF(int IEXP) {
  const std::vector<std::string> help = {"  <?> - Type this help listing",
                                         "  M   - Edit magnetic form factor info",
                                         "  N a _ Edit the neutron scattering length of atom type \"a\"",
                                         "  R   - Edit X-ray form factor info",
                                         "  S   - Edit solvent scattering info",
                                         "  X   - Exit to least squares menu"};
  for (;;) {
    switch (ff_menu(" Form factor editing options - (<?>,M,N,R,S,X)", help, "MNRSX")) {
      case 'M': EDTMFF(IEXP); break;
      case 'N': EDTNFF(IEXP); break;
      case 'R': EDTXFF(IEXP); break;
      case 'S': EDTSOLV(IEXP); break;
      default: return;  // X
    }
  }
}

// Starts by asking for a type. coef is zeroed on each non-special A, but the table stays across
// types until it is read, edited or reset.
void EDTXFF(int IEXP) {
  FFType t;
  Array1<float> coef(9, 0.0f);
  FFTable table;
  std::string key;
  char cmd = 'A';
  for (;;) {
    switch (cmd) {
      case 'A': {
        key = ask_type(t, AfacKind::XRay);
        if (t.special()) {
          read_ff_table(IEXP, xray_table_keys(t.label), table);
          break;
        }
        coef.fill(0.0f);
        std::string v;
        // A missing record leaves all coefficients zero, so U later creates the record for the new
        // type.
        if (read_exact(IEXP, key, v) != 0)
          ff_say(" Atom " + t.label + " not known - a new type will be defined");
        else
          layout_read("(9F7.4)", v, coef[1], coef[2], coef[3], coef[4], coef[5], coef[6], coef[7], coef[8], coef[9]);
        break;
      }
      case 'C': ask_ff_coefficients(coef, " Enter "); break;
      case 'E': EDTFFTB(table); break;
      // The fit's result is not used here: a refused fit leaves coef as it was, and an accepted
      // one replaces it.
      case 'F': FITFF(table, coef); break;
      case 'L': list_xray(t, coef, table); break;
      case 'P': plot_xray(t, coef, table); break;
      case 'R': read_ff_file(table, false); break;
      case 'U':
        // A special type writes its table under the X-ray table keys. Other types write the nine
        // coefficients under key, with any field's overflow passed along.
        if (t.special())
          write_ff_table(IEXP, xray_table_keys(t.label), table);
        else {
          bool overflow = false;
          const std::string v = xray_record(coef, overflow);
          write_checked(IEXP, key, v, overflow);
        }
        break;
      default: return;  // X
    }
    // A, C and F go straight to the listing.
    if (cmd == 'A' || cmd == 'C' || cmd == 'F') {
      cmd = 'L';
      continue;
    }
    // C and F are dropped for special types, and F also when the table is empty, in the help, the
    // prompt and the letters alike.
    const bool fit = table.N > 0 && !t.special();
    std::vector<std::string> help = {"  <?> - Type this help listing",
                                     "  A a - Edit X-ray form factor data for atom type \"a\""};
    if (!t.special()) help.push_back("  C   - Change values of coefficients");
    help.push_back("  E   - Edit form factor data");
    if (fit) help.push_back("  F   - Fit form factor coeffs. to data");
    for (const char* l : {"  L   - List the current values and information", "  R   - Read form factor data from file",
                          "  P   - Plot form factor curve", "  U   - Update experiment file with form factor",
                          "  X   - Exit to least squares editing menu"})
      help.push_back(l);
    cmd = ff_menu(t.special() ? " X-ray form factor editing options - (<?>,A,E,L,P,R,U,X)"
                  : fit       ? " X-ray form factor editing options - (<?>,A,C,E,F,L,P,R,U,X)"
                              : " X-ray form factor editing options - (<?>,A,C,E,L,P,R,U,X)",
                  help,
                  t.special() ? "AELPRUX"
                  : fit       ? "ACEFLPRUX"
                              : "ACELPRUX");
  }
}

void EDTNFF(int IEXP) {
  FFType t;
  FFTable table;
  // value holds the whole neutron record, so B can rewrite its first columns and keep the rest.
  std::string key, value;
  float aw = 0, blen = 0;
  char cmd = 'A';
  for (;;) {
    switch (cmd) {
      case 'A':
        key = ask_type(t, AfacKind::Neutron);
        if (t.special()) {
          read_ff_table(IEXP, neutron_table_keys(t.label), table);
          break;
        }
        aw = blen = 0;
        if (read_exact(IEXP, key, value) != 0) {
          // A missing record becomes 68 blanks, so B can still build a record for a new type.
          value = blanks(68);
          ff_say(" Atom " + t.nkey + " is not known");
        } else {
          // The first seven columns are read into aw and the next six into blen.
          layout_read("(F7.0,F6.0)", value, aw, blen);
        }
        break;
      case 'B':
      {
        // Only the length is asked for; aw is written back as it was read.
        ask_ff_number("Enter new neutron scattering length", 1, 6, blen);
        bool overflow = false;
        // Both fields replace columns 1 to 13 of the record, aw with two decimals and blen with
        // three, and the record is written at once.
        put(value, 1, ff_field(aw, 7, 2, &overflow) + ff_field(blen, 6, 3, &overflow));
        write_checked(IEXP, key, value, overflow);
      }
        break;
      case 'L':
        if (t.special())
          list_ff_table(table);
        else
          unit_write(6, "(A,F6.3)", " The current neutron scattering length is", blen);
        break;
      // P, R and U are offered only for special types, whose table drives the plot and the update.
      case 'P': plot_special("Neutron form factor for " + t.nkey, "Neutron scat. fac.", table); break;
      case 'R': read_ff_file(table, false); break;
      case 'U': write_ff_table(IEXP, neutron_table_keys(t.label), table); break;
      default: return;  // X
    }
    if (cmd == 'A') {
      cmd = 'L';
      continue;
    }
    std::vector<std::string> help = {"  <?> - Type this help listing",
                                     "  A a - Edit neutron form factor data for atom type \"a\""};
    if (!t.special()) help.push_back("  B   - Change scattering length ");
    help.push_back("  L   - List the current values and information");
    if (t.special()) {
      help.push_back("  R   - Read special form factor data from file ");
      help.push_back("  P   - Plot special form factor curve");
      help.push_back("  U   - Update experiment file with form factor");
    }
    help.push_back("  X   - Exit to least squares editing menu");
    // Non-special types get A, B, L and X only; special types get every letter but B.
    cmd = ff_menu(t.special() ? " Neutron form factor editing options - (<?>,A,B,L,P,R,U,X)"
                              : " Neutron form factor editing options - (<?>,A,B,L,X)",
                  help, t.special() ? "ALPRUX" : "ABLX");
  }
}

}  // namespace vorn
