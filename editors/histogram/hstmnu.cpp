// The histogram editor's command loop. The command letter is the state: D and T go straight to
// L; every other command is followed by the prompt. Records are written as each command ends,
// so there is nothing to save at exit.
#include "editors/histogram/hstmnu.h"

#include <algorithm>
#include <span>

#include "editors/common/ask_field.h"
#include "editors/histogram/hstmnu_internal.h"
#include "editors/histogram/profile.h"
#include "editors/common/hstsel.h"
#include "editors/histogram/fixedbg.h"
#include "editors/histogram/instconst.h"
#include "editors/histogram/phaseflags.h"
#include "editors/histogram/setdmin.h"
#include "lib/base/layout.h"
#include "lib/base/os.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/datafiles/instfile.h"
#include "lib/datafiles/rawfile.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"
#include "lib/plot/plot.h"

namespace vorn {
namespace hstmnu {

char type_of(const Editor& ed) { return ed.htype[2]; }
bool is_dummy(const Editor& ed) { return ed.htype[3] == 'D'; }

// Writes all seven values in the layout read_chans reads, so changing one value rewrites the whole
// record.
void write_chans(int iexp, const Editor& ed) {
  write_fields(iexp, HSTKEY(ed.ihst) + " CHANS", "(5I10,2I5)", ed.chans);
}

namespace {

// Each entry to HSTMNU overwrites the histogram's fields, but spectrum is never reset, so a
// default file chosen under M is offered again on later calls.
Editor ED;  // the values persist between calls within one run

void say(std::string_view text) { unit_write(6, "(A)", text); }

// Keys depend on ED.ihst, which HSTMNU sets before any record is read.
std::string key_of(std::string_view field) { return HSTKEY(ED.ihst) + std::string(field); }

bool read_field(int iexp, std::string_view field, std::string& value) {
  return read_exact(iexp, key_of(field), value) == 0;
}

// A missing record is handed to STPBADKEY.
std::string required(int iexp, std::string_view field) {
  std::string value;
  if (!read_field(iexp, field, value)) STPBADKEY(iexp, key_of(field), 1);
  return value;
}

// A missing record gives an empty string rather than going to STPBADKEY.
std::string optional(int iexp, std::string_view field) {
  std::string value;
  read_field(iexp, field, value);
  return value;
}

// The sampling and seed are held to the ranges S accepts, 0-10 and 0-99999, so a bad record cannot
// carry an out-of-range value into the next rewrite.
void read_chans(const std::string& value) {
  ED.chans.fill(0);
  layout_read("(5I10,2I5)", value, ED.chans);
  ED.chans[6] = std::clamp(ED.chans[6], 0, 10);
  ED.chans[7] = std::clamp(ED.chans[7], 0, 99999);
}

// " ICONS" by type, with the identification line (title line 2).
void read_constants(int iexp) {
  const std::string icons = required(iexp, " ICONS");
  float* c = ED.icons;
  switch (type_of(ED)) {
    case 'T':
      layout_read("(3F10.0)", icons, c[0], c[1], c[2]);
      break;
    case 'C':
      layout_read("(3F10.0)", icons, c[0], c[1], c[2]);
      ED.title[1] = fit(layout_write("('Histogram no. = ',I2,' Scan no. = ',I2,' Lam1,lam2 = ',2F7.4)", ED.ihst,
                                     ED.bank, c[0], c[1]),
                        66);
      break;
    case 'E':
      layout_read("(F10.0)", icons, c[0]);
      ED.title[1] = fit(
          layout_write("('Histogram no. = ',I2,' Scan no. = ',I2,' 2-Theta = ',F8.5)", ED.ihst, ED.bank, c[0]), 66);
      break;
    default:
      break;
  }
}

void entry_constants(int iexp) {
  if (type_of(ED) == 'T') {
    layout_read("(10X,F10.0)", required(iexp, "BNKPAR"), ED.bank_tth);
    ED.title[1] = fit(layout_write("('Histogram no. = ',I2,' Bank no. = ',I2,' Two-theta = ',F8.2)", ED.ihst,
                                   ED.bank, ED.bank_tth),
                      66);
  }
  read_constants(iexp);
}

// The raw data of a histogram chosen by number, read again into the caller's arrays.
void reread(int iexp, std::span<float> yobs, std::span<float> xpos) {
  const std::string hfil = required(iexp, "  HFIL");
  // The name is the first word of columns 3-68; with no blank the whole span is taken.
  std::string rest = cols(hfil, 3, 68);
  const std::size_t blank = rest.find(' ');
  std::string name = rest.substr(0, blank);
  say(" The raw data file is: " + name);
  std::string fname = fit(name, 66);
  int iraw = 11, iasked = 0;
  OPNRAW(iraw, 0, fname, iasked);
  // When OPNRAW sets iasked, the name left in fname is stored as the new HFIL.
  if (iasked != 0) WRITEXP(iexp, key_of("  HFIL"), "  " + fname);
  say(" Reading histogram - please wait");
  std::string title(66, ' ');
  int nchan = 0, ierr = 0;
  RDRAWHST(iraw, ED.bank, ED.htype, title, nchan, xpos, yobs, 0, std::span<float>(), ierr);
  unit_close(iraw);
  if (ierr != 0) return;  // the reader has said why; the record keeps its count
  ED.title[0] = fit(title, 66);
  // The channel count just read becomes field 5, and the whole record is rewritten.
  ED.chans[5] = nchan;
  write_chans(iexp, ED);
}

void list(int iexp) {
  LSTHSTAT(iexp, ED.ihst, ED.htype);
  layout_read("(I5)", required(iexp, " BANK "), ED.bank);
  ED.title[0] = cols(required(iexp, "  HNAM"), 3, 68);
  // Unlike entry, listing requires " CHANS" to exist.
  read_chans(required(iexp, " CHANS"));
  unit_write(6, "(A,I2)", " The data compression factor is ", ED.chans[2]);
  unit_write(6, "(A,I2)", " The data sampling factor is ", ED.chans[6]);
  unit_write(6, "(A,I5,A)", " There are ", ED.chans[3], " channels in the profile");
  unit_write(6, "(A,I5,A)", " There are ", ED.chans[5], " channels in the spectrum");
  unit_write(6, "(A,I5,A)", " The first ", ED.chans[1], " channels are not used");
}

void sample_angles(int iexp) {
  float omega = 0.0f, chi = 0.0f, phi = 0.0f;
  layout_read("(F10.3)", optional(iexp, "OMEGA "), omega);
  layout_read("(F10.3)", optional(iexp, "CHI   "), chi);
  layout_read("(F10.3)", optional(iexp, "PHI   "), phi);
  say(" The sample setting angles are:");
  unit_write(6, "(' Omega = ',F10.3,' Chi = ',F10.3,' Phi = ',F10.3)", omega, chi, phi);
  ask_real_for_field("Enter new values for omega, chi & phi >", 1, "(F10.3)", omega);
  ask_real_for_field("Enter new values for chi & phi >", 1, "(F10.3)", chi);
  ask_real_for_field("Enter new value for phi >", 1, "(F10.3)", phi);
  std::string flag = " ";
  if (type_of(ED) == 'C') {
    std::string answer(1, ' ');
    ASKSTR("Does the sample rotate as 2-theta scans (<Y>/N)? >", 0, answer);
    UPSTRG(answer);
    // Only constant-wavelength data ask; any answer but N, blank included, stores Y, and other
    // types store a blank flag.
    flag = answer == "N" ? "N" : "Y";
  }
  // The flag lands in column 15, after the 10-column angle and 4 blanks.
  write_fields(iexp, key_of("OMEGA "), "(F10.3,4X,A1)", omega, flag);
  write_fields(iexp, key_of("CHI   "), "(F10.3)", chi);
  write_fields(iexp, key_of("PHI   "), "(F10.3)", phi);
}

void compression(int iexp) {
  unit_write(6, "(A,I5,A)", " The spectrum has ", ED.chans[5], " channels");
  unit_write(6, "(A,I2)", " The current data compression factor is ", ED.chans[2]);
  ASKILIM("Enter the new data compression factor (1 to 99)", 1, 1, 99, 0, ED.chans[2]);
  unit_write(6, "(A,I2)", " The new data compression factor is ", ED.chans[2]);
  write_chans(iexp, ED);
}

void rfree(int iexp) {
  unit_write(6, "(A,I2,A)", " The current Rfree sampling is ", ED.chans[6], "%  ");
  ASKILIM("Enter the new Rfree sampling (0 to 10%)", 1, 0, 10, 0, ED.chans[6]);
  unit_write(6, "(A,I5)", " Rfree sampling seed is ", ED.chans[7]);
  say(" If seed  is changed then a new set of profile points");
  say("    are used to calculate Rfree");
  ASKILIM("Enter the new Rfree sampling seed (0 to 99999)", 1, 0, 99999, 0, ED.chans[7]);
  unit_write(6, "(A,I2,A,I5)", " The new Rfree sampling and seed are ", ED.chans[6], "% and ", ED.chans[7]);
  write_chans(iexp, ED);
}

void detector_azimuth(int iexp) {
  float azm = 0.0f;
  layout_read("(F10.3)", optional(iexp, "DETAZM"), azm);
  say(" The detector azimuthal angle is:");
  unit_write(6, "(A,F10.3)", " Detector azimuthal angle = ", azm);
  ask_real_for_field("Enter new value for azm. angle >", 1, "(F10.3)", azm);
  write_fields(iexp, key_of("DETAZM"), "(F10.3)", azm);
}

bool file_found(const std::string& name) { return os_file_size(trim_right(name)) >= 0; }

void write_spectrum_type(int iexp, std::string& ityp, int type) {
  // Only columns 1-5 are replaced; the rest of " I ITYP" is kept as read.
  put(ityp, 1, layout_write("(I5)", type));
  WRITEXP(iexp, key_of("I ITYP"), ityp);
}

void spectrum_source(int iexp) {
  std::string ityp = optional(iexp, "I ITYP");
  int type = 0;
  layout_read("(I5)", ityp, type);
  // Values of 10 and more mean a file spectrum, and M toggles them: 12 becomes 2 (calculated), and
  // 2 with a usable file becomes 12.
  if (type >= 10) {
    say(" Incident spectrum will be calculated");
    write_spectrum_type(iexp, ityp, type - 10);
    return;
  }
  std::string mfil;
  // A stored name is tried first; a name is asked only when it is missing, not a regular file or
  // not found.
  if (read_field(iexp, "  MFIL", mfil)) {
    const std::string name = cols(mfil, 3, 68);
    if (!said_not_regular(trim_right(name))) {
      if (file_found(name)) {
        say(" Incident spectrum will be read from file");
        write_spectrum_type(iexp, ityp, type + 10);
        return;
      }
      unit_write(6, "(A,/,A)", " File " + fit(name, 66), " not found");
    }
  } else {
    say(" Incident spectrum file not defined");
  }
  if (!is_blank(ED.spectrum)) {
    say("Default incident spectrum file name is:");
    say(" " + trim_right(ED.spectrum));
  }
  // The loop repeats while said_unkept_name rejects the answer for the 66-column record.
  std::string answer(255, ' ');
  do {
    answer.assign(255, ' ');
    ASKSTR("Enter incident spectrum file name (/ for default)", 0, answer);
  } while (said_unkept_name(trim_right(answer), 66));  // it is stored
  // Only "/" alone is the default: an absolute path begins with one too.
  if (trim_left(trim_right(answer)) != "/") ED.spectrum = fit(answer, 66);
  // A rejected or absent file leaves the type unchanged, but the name stays as the run's default.
  if (said_not_regular(trim_right(ED.spectrum))) return;
  if (!file_found(ED.spectrum)) {
    unit_write(6, "(A,/,A)", " File " + ED.spectrum, " not found");
    return;
  }
  say(" Incident spectrum will be read from file");
  write_spectrum_type(iexp, ityp, type + 10);
  // The file name is stored only once the type has been switched.
  WRITEXP(iexp, key_of("  MFIL"), "  " + ED.spectrum);
}

void plot(int iexp, std::span<const float> yobs, std::span<const float> xpos) {
  const int n = ED.chans[5];
  const std::size_t held = std::min(yobs.size(), xpos.size());
  // copy_n below would read past the arrays if field 5 exceeded them, so a negative count, one
  // above MAXCHAN or one past either span ends with a message.
  if (n < 0 || n > MAXCHAN || static_cast<std::size_t>(n) > held) {
    unit_write(6, "(A,I10,A)", " *** ERROR - ", n, " channels is more than the data arrays hold - no plot");
    return;
  }
  // Plot files are named for the experiment as given, not for the file a link leads to.
  std::string name = experiment_given_name(unit_name(iexp));
  name = name.substr(0, std::min<std::size_t>(name.size(), 255));
  // Everything from ".EXP" on is dropped; a name without it gives an empty plot name.
  const std::size_t dot = name.find(".EXP");
  name = dot == std::string::npos ? std::string() : name.substr(0, dot);
  SETGRAF(name);
  Array1<float> x(n), y(n);
  std::copy_n(xpos.begin(), n, x.begin());
  std::copy_n(yobs.begin(), n, y.begin());
  PLTHST(ED.htype, x, y, n, ED.title);
}

// Set the flag "E" (minimum d-spacing not set) to "R" in the copy and the caller's list.
void limits_set(Array1<std::string>& htyp) {
  // Only a histogram flagged E changes; a dummy (D) or one already R is left alone.
  if (ED.htype[3] != 'E') return;
  ED.htype[3] = 'R';
  std::string& entry = htyp[ED.ihst];
  // The caller's entry is padded to four columns first so that column 4 exists.
  entry = fit(entry, 4);
  entry[3] = 'R';
}

MenuDef menu() {
  // The menu is rebuilt before each prompt, as D or T can turn the flag from E to R between
  // commands.
  const bool dummy = is_dummy(ED), unset = ED.htype[3] == 'E';
  MenuDef m;
  if (dummy)
    m.prompt = "Enter histogram data modification command (<?>,A,F,I,L,M,T,W,Z,X)";
  else if (unset)
    m.prompt = "Enter histogram data modification command| (<?>,A,B,C,D,E,F,I,L,M,P,S,T,W,Z)";
  else
    m.prompt = "Enter histogram data modification command| (<?>,A,B,C,D,E,F,I,L,M,P,S,T,W,Z,X)";
  // A dummy still takes D and S, which its help does not list.
  m.letters = dummy ? "ADFILMSTWZX" : "ABCDEFILMPSTWZX";
  m.help = {" Histogram editing commands:", "  <?> - Type this help listing", "  A   - Edit sample orientation angles"};
  if (!dummy) {
    m.help.insert(m.help.end(), {"  B   - Edit fixed background", "  C   - Edit the data compression factor",
                                 "  D   - Set minimum d-spacing - REQUIRED for new histograms",
                                 "  E   - Edit excluded regions"});
  }
  m.help.insert(m.help.end(), {"  F   - Set phase flags for this histogram", "  I   - Edit instrumental constants",
                               "  L   - List histogram title", "  M   - Modify incident spectrum source"});
  if (dummy) {
    m.help.push_back("  T   - Set TOF/2-theta limits for dummy data");
  } else {
    m.help.insert(m.help.end(), {"  P   - Plot histogram", "  S   - Edit the Rfree sampling factor and seed",
                                 "  T   - Set max 2-Theta or Energy or min TOF (equivalent to D option)"});
  }
  m.help.insert(m.help.end(), {"  W   - Edit profile params.", "  Z   - Edit detector azimuthal angle"});
  // X is left out of the help while the flag is E, but the letters keep it so the loop can say why
  // it refuses.
  if (!unset) m.help.push_back("  X   - Exit from editing this histogram");
  return m;
}

}  // namespace
}  // namespace hstmnu

void HSTMNU(int IEXP, int NHST, Array1<std::string>& HTYP, int& IHST, std::span<float> YOBS,
            std::span<float> XPOS) {
  using namespace hstmnu;
  say(" Editing of histogram information:");
  // With NHST 0 the caller's IHST is used as given.
  if (NHST != 0) ASKPHST(NHST, HTYP, IHST);
  // in_range checks the list's bounds, and MAXHST caps the number as well.
  if (!HTYP.in_range(IHST) || IHST > MAXHST) return;  // no histogram to edit
  ED.ihst = IHST;
  ED.htype = fit(HTYP[IHST], 4);
  layout_read("(I5)", required(IEXP, " BANK "), ED.bank);
  // Optional here, so a histogram without the record can still be entered.
  read_chans(optional(IEXP, " CHANS"));
  entry_constants(IEXP);
  std::string value;
  // A DUMMY record overwrites flag column 4 with D, so such a histogram is never held back at X by
  // flag E.
  if (read_field(IEXP, " DUMMY", value)) ED.htype[3] = 'D';
  // Data are re-read only for a histogram chosen here, and a dummy is never re-read.
  if (NHST != 0 && !is_dummy(ED)) reread(IEXP, YOBS, XPOS);

  // The command letter drives the loop: a dummy opens at T, any other histogram at L.
  char cmd = is_dummy(ED) ? 'T' : 'L';
  for (;;) {
    switch (cmd) {
      case 'L': list(IEXP); break;
      case 'A': sample_angles(IEXP); break;
      case 'B': EDTFXB(IEXP, HSTKEY(IHST), ED.htype); break;
      case 'C': compression(IEXP); break;
      case 'D':
      case 'T':
        if (cmd == 'T' && is_dummy(ED)) {
          // T on a dummy sets the simulated range instead of a data limit.
          simulate_range(IEXP, ED);
        } else {
          SETDMIN(cmd == 'D' ? "D" : "T", IEXP, IHST, ED.htype);
          // The flag turns from E to R after every D or T here, whatever SETDMIN did.
          limits_set(HTYP);
        }
        cmd = 'L';
        continue;
      case 'E':
        EDTEXC(IEXP, IHST, ED.htype);
        // The region editor may have set the first used channel; C and S rewrite the record
        // from what is held here.
        if (read_field(IEXP, " CHANS", value)) read_chans(value);
        break;
      case 'F': {
        // EDTPHFLG gets a copy, so whatever it does to the number leaves IHST and the histogram
        // edited here unchanged.
        int ihst = IHST;
        EDTPHFLG(IEXP, ihst, NHST, HTYP);
        break;
      }
      case 'I':
        EDTICONS(IEXP, IHST, HTYP, "W");
        read_constants(IEXP);
        break;
      case 'M': spectrum_source(IEXP); break;
      case 'P': plot(IEXP, YOBS, XPOS); break;
      case 'S': rfree(IEXP); break;
      case 'W': EDTPRF(IEXP, IHST, HTYP, 'W'); break;
      case 'Z': detector_azimuth(IEXP); break;
      case 'X':
        // Leaving is allowed for any flag but E.
        if (ED.htype[3] != 'E') return;
        say(" The minimum d-spacing must be set before changing histograms or exiting");
        cmd = 'L';
        continue;
      default: break;
    }
    // Every command but D, T and a refused X ends here at the prompt.
    cmd = menu_ask(menu(), 1);
  }
}

}  // namespace vorn
