// The cell and sigma records of a phase: editing them through the questions of the Laue class
// and checking the stored cell against the space group.
#include <string>

#include "editors/common/ask_field.h"
#include "editors/phase/lattice.h"
#include "editors/phase/lattice_internal.h"
#include "editors/phase/spacegroup.h"
#include "editors/phase/spacegroup_internal.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/expfile/expfile.h"

namespace vorn {

namespace {

constexpr int SCREEN = 6;

// The last cell and sigmas handled: the defaults of the next question, whatever the phase.
float g_cell[3] = {0, 0, 0}, g_ang[3] = {0, 0, 0};
float g_scell[3] = {0, 0, 0}, g_sang[3] = {0, 0, 0};

// A key is the phase prefix fitted to six columns followed by a six-column field name such as "ABC
// " or "ANGLES".
std::string phase_key(std::string_view pkey, std::string_view name) { return fit(pkey, 6) + std::string(name); }

// Three numbers of a record (free layout), with the flag and damping when asked for.
void read_three(const std::string& value, float v[3], std::string* flag = nullptr, int* damp = nullptr) {
  std::string f(1, ' ');
  int d = 0;
  layout_read("(3F10.0,4X,A,I5)", value, v[0], v[1], v[2], f, d);
  if (flag) *flag = f;
  if (damp) *damp = d;
}

// read_exact reports success as 0.
bool read_record(int iexp, const std::string& key, std::string& value) { return read_exact(iexp, key, value) == 0; }

void need_record(int iexp, const std::string& key, std::string& value) {
  // A record that must exist is passed to STPBADKEY and never returned to the caller as missing.
  if (!read_record(iexp, key, value)) STPBADKEY(iexp, key, 1);
}

}  // namespace

// A LAUE below 1 means no symmetry is loaded yet. The phase's symmetry is read first so the
// questions and tied sigmas follow its Laue class.
void SIGASK(int IEXP, std::string_view PKEY, float SCELL[3], float SANG[3]) {
  if (SYMCOM.LAUE < 1) load_phase_symmetry(IEXP, PKEY, SYMCOM, SPGSYM.SGSYM);
  unit_write(SCREEN, "(A)", " Enter real lattice parameter Sigmas (Angstroms & degrees)");
  unit_write(SCREEN, "(A)", "        ( enter / if current values are OK )");
  ask_parameters(SCELL, SANG, true);
}

// Existing ABC and ANGLES records become the defaults, and ABC's flag and damping columns are
// written back unchanged. A new cell gets flag N and damping 0.
void LATPAR(int IEXP, std::string_view PKEY) {
  std::string value, flag = "N";
  int damp = 0;
  float rg[6], vol = 0, oldvol = 0;
  const bool old = read_record(IEXP, phase_key(PKEY, "ABC   "), value);
  if (old) {
    read_three(value, g_cell, &flag, &damp);
    unit_write(SCREEN, "(A)", " Lattice parameters:");
    unit_write(SCREEN, "(A,3F12.6)", " a,b,c = ", g_cell[0], g_cell[1], g_cell[2]);
    need_record(IEXP, phase_key(PKEY, "ANGLES"), value);
    // ANGLES is required only once ABC exists. A phase without ABC starts from the last cell
    // handled.
    read_three(value, g_ang);
    unit_write(SCREEN, "(A,3F12.3)", " alpha,beta,gamma = ", g_ang[0], g_ang[1], g_ang[2]);
    CALCMET(g_cell, g_ang, rg, oldvol);
  }
  // CALCMET gives volume 0 for parameters that form no cell, so the questions repeat until they
  // form one.
  do {
    LATASK(IEXP, PKEY, g_cell, g_ang);
    CALCMET(g_cell, g_ang, rg, vol);
  } while (vol == 0.0f);
  // Only the volume is compared, so swapping a and b in an orthorhombic cell keeps the volume and
  // skips the summary.
  if (!old || vol != oldvol) {
    unit_write(SCREEN, "(A)", " Lattice parameters are");
    unit_write(SCREEN, "(A,3F10.6)", "     a,b,c  =", g_cell[0], g_cell[1], g_cell[2]);
    unit_write(SCREEN, "(A,3F10.3)", "     angles =", g_ang[0], g_ang[1], g_ang[2]);
    unit_write(SCREEN, "(A,F15.3)", "     volume =", vol);
  }
  write_fields(IEXP, phase_key(PKEY, "ABC   "), "(3F10.6,4X,A,I5)", g_cell[0], g_cell[1], g_cell[2], flag, damp);
  write_fields(IEXP, phase_key(PKEY, "ANGLES"), "(3F10.4)", g_ang[0], g_ang[1], g_ang[2]);
  write_fields(IEXP, phase_key(PKEY, "CELVOL"), "(F15.3)", vol);
}

void LATSIG(int IEXP, std::string_view PKEY) {
  std::string value;
  // With no sigma records the defaults are all zero. Both records are then written, with flag N
  // and damping 0.
  if (read_record(IEXP, phase_key(PKEY, "ABCSIG"), value)) {
    read_three(value, g_scell);
    unit_write(SCREEN, "(A)", " Lattice parameter Sigmas:");
    unit_write(SCREEN, "(A,3F12.6)", " a,b,c = ", g_scell[0], g_scell[1], g_scell[2]);
    need_record(IEXP, phase_key(PKEY, "ANGSIG"), value);
    read_three(value, g_sang);
    unit_write(SCREEN, "(A,3F12.3)", " Sigma(alpha),Sigma(beta),Sigma(gamma) = ", g_sang[0], g_sang[1], g_sang[2]);
  } else {
    unit_write(SCREEN, "(A)", " All sigmas for lattice parameters = 0.00");
    for (int i = 0; i < 3; ++i) g_scell[i] = g_sang[i] = 0.0f;
  }
  SIGASK(IEXP, PKEY, g_scell, g_sang);
  write_fields(IEXP, phase_key(PKEY, "ABCSIG"), "(3F10.6,4X,A,I5)", g_scell[0], g_scell[1], g_scell[2], "N", 0);
  write_fields(IEXP, phase_key(PKEY, "ANGSIG"), "(3F10.4)", g_sang[0], g_sang[1], g_sang[2]);
}

// Reads the stored records rather than the last values handled, and checks them against whatever
// symmetry SYMCOM holds; both records must exist.
void LATCHK(int IEXP, int& IERR, std::string_view PKEY) {
  std::string value;
  float cell[3], ang[3], rg[6], vol = 0;
  need_record(IEXP, phase_key(PKEY, "ABC   "), value);
  read_three(value, cell);
  need_record(IEXP, phase_key(PKEY, "ANGLES"), value);
  read_three(value, ang);
  CALCMET(cell, ang, rg, vol);
  IERR = lattice_check(rg, vol, SYMCOM.LAUE, SYMCOM.UNIQAX);
}

}  // namespace vorn
