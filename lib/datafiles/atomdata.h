// The atom data file (data/atmdata.dat below VORN) and the keys of the " AFAC" record family.
// Owns the element table and the one builder of every " AFAC" key (element, ion, valence,
// isotope), so that the reader, the cell contents and the form-factor editors agree on them.
// Never collects more than ATM_MAXLINES lines of one element, never asks a question.
#pragma once
#include <array>
#include <string>
#include <string_view>

namespace vorn {

constexpr int NELEM = 100;        // H, D, T, then helium to californium
constexpr int ATM_MAXLINES = 25;  // lines collected for one element

// Right-justified two-capital symbols; position 1-3 is Z 1 (H, D, T), position p >= 4 is Z p - 2.
extern const std::array<std::string_view, NELEM> ELEMENT_TABLE;
// Z of a two-character symbol (' C', 'FE', ' D'); 0 when the table lacks it.
int element_number(std::string_view sym2);

// An atom type name taken apart as the atom data file knows it.
struct AtomName {
  int ierr = 1;                 // 0 well formed; 1 improperly given; 2 unknown element
  int z = 0;                    // atomic number (1 for D and T)
  std::string sym = "  ";       // element symbol, two characters, right-justified
  std::string suffix = "  ";    // 'V ', or a charge such as '+3'; blank for the neutral atom
  bool has_iso = false;         // a "_" in the name
  std::string iso = std::string(6, ' ');  // the text after "_" (6 characters)
};
// Element letters first (at most two capitals; 'CV' is carbon in valence form), then "V"
// (after C or SI), "+" or "-" and one character, or "_" and an isotope label.
AtomName parse_atom_type(std::string_view atype);

enum class AfacKind { XRay, MagJ0, MagJ2, Neutron, XAB, XF1, XF2, SIZ };
// The 12-character experiment key of one record of the type's " AFAC" family:
//   XRay ' AFAC FE+3  ', MagJ0 ' AFAC FE+3 M', MagJ2 ' AFAC FE+3 N', Neutron ' AFAC FE_57 '
//   (' AFAC FE_   ' without an isotope; ' AFAC  D_   ' and ' AFAC  T_   ' always),
//   XAB/XF1/XF2/SIZ ' AFAC FE_XAB'.
std::string afac_key(const AtomName& name, AfacKind kind);
// The same from a type name; "" when the name is not one the atom data file can hold
// (special 'Q' types, bad names): such a type has no record of the family.
std::string afac_key(std::string_view atype, AfacKind kind);

// Keys of the lines in the atom data file: X-ray '26 FE+3', neutron '26 FE_' or ' 1  H_2'.
std::string atmdata_xray_key(const AtomName& name);
std::string atmdata_neutron_key(const AtomName& name);

// Path of the atom data file: $VORN (trailing blanks removed) + "/data/atmdata.dat"; "" when
// VORN is unset or blank.
std::string atmdata_path();

// Outcome of setting up one atom type from the file.
enum class AtomDataStatus { Ok, BadName, NotInFile, NoFile };
// FNDATYP with the reason of a failure, so a caller that asks the user again can tell a name
// the file lacks (ask again) from a file that cannot be read (asking again would not help).
AtomDataStatus find_atom_type(int IEXP, const std::string& ATYPE, std::string& TEXT);

// Write the " AFAC" records of ATYPE (8 characters) from the atom data file into the experiment
// open on IEXP. IERR 0 with TEXT (53 characters) the description; IERR 1 on a failure, reported
// by a message. A missing VORN variable stops the program.
void FNDATYP(int IEXP, const std::string& ATYPE, int& IERR, std::string& TEXT);

}  // namespace vorn
