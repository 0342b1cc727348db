// TANQUIL's main program and command loop. The bank command returns only with a bank and its
// instrument set both found, or with none selected (IBANK 0), so no command works on half a bank.
#include "programs/tanquil/tanquil.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>

#include "lib/base/layout.h"
#include "lib/base/os.h"
#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/datafiles/instfile.h"
#include "lib/datafiles/rawfile.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"
#include "lib/numeric/numeric.h"
#include "programs/tanquil/pattern.h"

namespace vorn {
namespace {

void say(std::string_view line) { unit_write(6, "(A)", line); }

char kind_of(const TanquilRun& t) { return t.HTYPE[2]; }

// A record of set ISET; a missing record (or a set number no key holds) reads as blanks.
std::string set_record(const TanquilRun& t, int iset, std::string_view field) {
  std::string value(68, ' ');
  if (iset >= 1 && iset <= 99 && read_exact(t.IINST, INSKEY(iset) + std::string(field), value) != 0)
    value = blanks(68);
  return value;
}

// Numbers of a record of set ISET: each 0 before the read, so a blank or bad field gives 0 and
// never a value left from another bank; a bad field is reported.
template <class... A>
void read_set(const TanquilRun& t, std::string_view field, std::string_view layout, A&... a) {
  ((a = 0), ...);
  if (!layout_read(layout, set_record(t, t.ISET, field), a...))
    say(" *** Instrument parameter record " + INSKEY(t.ISET) + std::string(field) +
        " does not read - its numbers from the bad one on are taken as 0 ***");
}

bool set_exists(const TanquilRun& t, int iset) {
  std::string value;
  return iset >= 1 && iset <= 99 && read_exact(t.IINST, INSKEY(iset) + " ICONS", value) == 0;
}

std::string inc_message(const TanquilRun& t) {
  return t.IINC == 1 ? " Intensities will be divided by incident spectrum"
                     : " Intensities will not be divided by incident spectrum";
}

std::string dsp_message(const TanquilRun& t) {
  if (t.IDSP == 1) return " Plot will use D-spacing in angstroms";
  if (kind_of(t) == 'T') return " Plot will use TOF in msec";
  if (kind_of(t) == 'E') return " Plot will use energy in keV";
  return " Plot will use 2-theta in deg";
}

std::string scale_message(const TanquilRun& t) {
  return (t.IFLAG & 2) ? " Plot scale will be requested before plot" : " Full scale plot will be displayed";
}

std::string cursor_message(const TanquilRun& t) {
  return (t.IFLAG & 8) ? " Cursor will be active" : " Cursor will not be active";
}

const MenuDef& command_menu() {
  static const MenuDef menu = {
      "Enter tanquil command (<?>,B,C,F,I,K,L,O,P,R,S,T,X)",
      {" TANQUIL Commands:", "  <?> - Type this help listing", "  B   - Read new bank of data",
       "  C   - Toggle cursor control", "  F   - Read new raw data set", "  I   - I/Io or I on Y-axis toggle",
       "  K c - Enter compression ratio \"c\"", "  L   - List plot options", "  O   - Output text file of raw data",
       "  P   - Plot histogram", "  R   - Refine peak profiles", "  S   - Set initial plot ranges toggle",
       "  T   - D-spacing or TOF/2-theta/keV on X-axis toggle", "  X   - Exit from TANQUIL"},
      "BCFIKLOPRSTX",
      false,  // no "$" here
      true,
      false,  // help keeps the rest of the line
      {},
  };
  return menu;
}

// Constant-wavelength scans name their set unless the file has only one.
void choose_cw_set(TanquilRun& t) {
  if (t.NBANK == 1) {
    t.ISET = 1;
    return;
  }
  for (;;) {
    ASKINT("Enter instrument parameter set no. (<0 for list)", t.MODE, t.ISET);
    if (t.ISET < 1) {
      INSBNK(t.IINST, t.NBANK, t.HTYPE);
    } else if (!set_exists(t, t.ISET)) {
      say(" Instrument parameter set not found for this " + t.WHAT);
    } else {
      return;
    }
    t.MODE = 0;
  }
}

// The constants of set ISET for the bank just read, as the kind of data has them.
void read_constants(TanquilRun& t) {
  const std::string kind = cols(t.HTYPE, 2, 3);
  std::string& line2 = t.PTITLE[1];
  if (kind_of(t) == 'T') {
    read_set(t, " ICONS", "(3F10.0)", t.DIFC, t.DIFA, t.ZERO);
    read_set(t, "BNKPAR", "(10X,F10.0)", t.TTH);
    unit_write(6, "(A,I2,A,F10.2,A,F10.3)", " Bank ", t.IBANK, " DIFC = ", t.DIFC, " 2-theta = ", t.TTH);
    line2 = fit(layout_write("(A,I2,A,F8.2)", " Bank no. = ", t.IBANK, " Two-theta = ", t.TTH), 66);
    t.DIFC = t.DIFC / 1000.0f;
    t.DIFA = t.DIFA / 1000.0f;
    t.ZERO = t.ZERO / 1000.0f;
    t.SINTH = std::fabs(SINDEG(t.TTH / 2.0f));
  } else if (kind == "NC") {
    read_set(t, " ICONS", "(F10.0,10X,F10.0)", t.WAVE1, t.ZERO);
    unit_write(6, "(A,I2,A,F10.5)", " Scan ", t.IBANK, " Lambda = ", t.WAVE1);
    line2 = fit(layout_write("(A,I2,A,F8.4)", " Scan no. = ", t.IBANK, " Lambda = ", t.WAVE1), 66);
    t.ZERO = t.ZERO / 100.0f;
  } else if (kind == "XC") {
    read_set(t, " ICONS", "(3F10.0,10X,F10.0,I5,F10.0)", t.WAVE1, t.WAVE2, t.ZERO, t.POLA, t.IPOLA, t.KRATIO);
    unit_write(6, "(A,I2,A,F10.5,A,F10.5,/,A,F10.5,A,I2,A,F10.4)", " Scan ", t.IBANK, " Lambda-1 = ", t.WAVE1,
               " Lambda-2 = ", t.WAVE2, " Polariz. = ", t.POLA, " IPOLA = ", t.IPOLA, " Ka2/Ka1 = ", t.KRATIO);
    line2 = fit(layout_write("(A,I2,A,2F8.4)", " Scan no. = ", t.IBANK, " Lambda1,lambda2 = ", t.WAVE1, t.WAVE2), 66);
    t.ZERO = t.ZERO / 100.0f;
  } else if (kind == "XE") {
    read_set(t, " ICONS", "(F10.0,30X,F10.0,I5)", t.WAVE1, t.POLA, t.IPOLA);
    unit_write(6, "(A,I2,A,F10.5,A,F10.5,A,I2)", " Scan ", t.IBANK, " 2-Theta = ", t.WAVE1, " Polariz. = ", t.POLA,
               " IPOLA = ", t.IPOLA);
    line2 = fit(layout_write("(A,I2,A,F8.4)", " Scan no. = ", t.IBANK, " 2-Theta = ", t.WAVE1), 66);
    // Energies need no zero point; one left from other data would shift the d-spacings.
    t.ZERO = 0.0f;
  }
  put(t.PTITLE[0], 53, cols(set_record(t, t.ISET, "BNKNAM"), 2, 13));

  read_set(t, "I ITYP", "(I5,2F10.3)", t.ITYP, t.TMIN, t.TMAX);
  if (t.ITYP != 0) {
    for (int r = 1; r <= 3; ++r) {
      read_set(t, layout_write("(A,I1)", "ICOFF", r), "(4E15.6)", t.COEF[4 * r - 3], t.COEF[4 * r - 2],
               t.COEF[4 * r - 1], t.COEF[4 * r]);
    }
  }
}

// Positions in the units the program works in, and the weights of the incident spectrum.
void prepare_bank(TanquilRun& t) {
  const float divisor = kind_of(t) == 'T' ? 1000.0f : kind_of(t) == 'C' ? 100.0f : 1.0f;
  for (int i = 0; i < t.NCHAN; ++i) t.X[static_cast<std::size_t>(i)] = t.X[static_cast<std::size_t>(i)] / divisor;
  const std::size_t n = static_cast<std::size_t>(t.NCHAN);
  t.XOUT.assign(n, 0.0f);
  t.YOUT.assign(n, 0.0f);
  t.WINC.assign(n, 0.0f);
  CALCINCW(t.ITYP, t.COEF, t.TMIN, t.TMAX, t.NCHAN, t.X, t.WINC);
}

// The bank IBANK into X, Y and VAR, each as long as the bank. It is read into room for the most
// points a bank may have, which nothing clears: only the points read are written and kept.
void read_bank(TanquilRun& t, int& ierr) {
  static const std::unique_ptr<float[]> room = std::make_unique_for_overwrite<float[]>(3 * std::size_t{MAXRAWPTS});
  const std::span<float> x(room.get(), MAXRAWPTS), y(room.get() + MAXRAWPTS, MAXRAWPTS),
      var(room.get() + 2 * std::size_t{MAXRAWPTS}, MAXRAWPTS);
  RDRAWHST(t.IRAW, t.IBANK, t.HTYPE, t.PTITLE[0], t.NCHAN, x, y, 1, var, ierr);
  const std::size_t n = ierr == 0 ? static_cast<std::size_t>(std::clamp(t.NCHAN, 0, MAXRAWPTS)) : 0;
  t.X.assign(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
  t.Y.assign(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
  t.VAR.assign(var.begin(), var.begin() + static_cast<std::ptrdiff_t>(n));
}

// The raw and instrument files as they were opened, and the scratch copies read for them.
void note_read_files(TanquilRun& t) {
  for (const ReadFile& f : t.READ) files_release(f.id);  // the files of the bank read before
  t.READ.clear();
  OsFileInfo id;
  if (os_stat(trim_right(t.FNAME), id)) t.READ.push_back({id, "the raw data file"});
  if (os_stat(trim_right(t.INSNAM), id)) t.READ.push_back({id, "the instrument parameter file"});
  for (const int unit : {t.IRAW, t.IINST}) {
    if (!unit_file_info(unit, id)) continue;
    const auto same = [&id](const ReadFile& f) { return f.id.same_file(id); };
    if (std::none_of(t.READ.begin(), t.READ.end(), same)) t.READ.push_back({id, "TANQUIL's scratch file"});
  }
  // Held for the run, so that no output of it (a hard copy included) replaces one.
  for (const ReadFile& f : t.READ) files_hold(f.id, f.what);
}

bool bank_selected(const TanquilRun& t, std::string_view what) {
  if (t.IBANK != 0) return true;
  say(" No histogram selected for " + std::string(what) + " - ERROR");
  return false;
}

}  // namespace

void GETINSNM(int IRAW, std::string& INSNAM) {
  std::string rec;
  INSNAM = blanks(66);
  if (read_raw_record(IRAW, 2, rec) != IO_OK) return;
  if (cols(rec, 1, 20) == "Instrument parameter") INSNAM = fit(cols(rec, 27, 80), 66);
}

void CLSGRAF() {
  PltCom& p = PLTCOM;
  if (p.DEVICE[0] == '/') close_plot_windows();
  // The HP-GL file too is closed here, so that no failure of either is left to the end of the run.
  if ((p.HCOPT == "A" || p.HCOPT == "B" || p.HCOPT == "D") && p.OUTUNIT != 0) {
    const int unit = p.OUTUNIT;
    if (p.HCOPT != "A") unit_write(unit, "(A)", "%%Trailer");
    p.OUTUNIT = 0;
    if (int rc = unit_close(unit); rc != IO_OK) STPIOERR(rc, unit);
  }
}

void tanquil_file(TanquilRun& t) {
  t.FNAME = blanks(66);
  t.INSNAM = blanks(66);
  if (t.IRAW != 0) unit_close(t.IRAW);
  if (t.IINST != 0) {
    // Frees the index slot, so the next file's records are the ones read.
    CLOSEISAM(t.IINST, "KEEP");
    unit_close(t.IINST);
  }
  t.IRAW = 0;
  t.IINST = 0;
  int iasked = 0;
  OPNRAW(t.IRAW, 0, t.FNAME, iasked);
  GETINSNM(t.IRAW, t.INSNAM);
  OPNINST(t.IINST, 0, 0, t.INSNAM, "POWDER");
  note_read_files(t);
  std::string value(68, ' ');
  if (read_exact(t.IINST, "INS   HTYPE ", value) != 0) value = blanks(68);
  t.HTYPE = cols(value, 3, 6);
  t.WHAT = t.HTYPE[2] == 'C' ? "scan" : "bank";
  if (read_exact(t.IINST, "INS   BANK  ", value) != 0) value = blanks(68);
  t.NBANK = 0;
  layout_read("(I5)", value, t.NBANK);
}

void tanquil_bank(TanquilRun& t) {
  for (;;) {
    say(" The raw data file is : " + t.FNAME);
    ASKINT("Enter " + t.WHAT + " number desired (<0 for" + " list)", t.MODE, t.IBANK);
    if (t.IBANK < 0) {
      if (kind_of(t) == 'C')
        RAWBNK(t.IRAW);
      else
        INSBNK(t.IINST, t.NBANK, t.HTYPE);
      t.MODE = 0;
      continue;
    }
    if (t.IBANK == 0) {
      t.ISET = 0;
      break;
    }
    say(" Reading histogram - please wait");
    int ierr = 0;
    read_bank(t, ierr);
    if (ierr != 0) {
      say(" " + t.WHAT + " not found - try again");
      t.MODE = 0;
      continue;
    }
    if (kind_of(t) == 'C')
      choose_cw_set(t);
    else
      t.ISET = t.IBANK;
    if (set_exists(t, t.ISET)) break;
    say(" Instrument parameter set not found for this " + t.WHAT);
    t.MODE = 0;
  }
  t.MODE = 1;
  if (t.ISET <= 0) return;
  read_constants(t);
  prepare_bank(t);
}

void tanquil_plot(TanquilRun& t) {
  if (!bank_selected(t, "plotting")) return;
  float xmin = 0.0f, xmax = 0.0f;
  CNVPAT(t.HTYPE, t.IDSP, t.IINC == 0 ? 1 : 0, t.DIFC, t.DIFA, t.ZERO, t.WAVE1, t.NCHAN, t.X, t.Y, t.WINC, t.XOUT,
         t.YOUT, xmin, xmax);
  std::string xlab(20, ' ');
  if (t.IDSP == 1) {
    assign(xlab, "D-spacing, A");
  } else if (kind_of(t) == 'T') {
    assign(xlab, "TOF, msec");
  } else if (kind_of(t) == 'C') {
    assign(xlab, "2-Theta, deg");
  } else if (kind_of(t) == 'E') {
    assign(xlab, "Energy, keV");
  }
  // Energy-dispersive plots keep the y label of the previous plot.
  if (kind_of(t) == 'T') assign(t.YLAB, t.IINC == 1 ? "Norm. count/musec." : "Counts/musec.");
  if (kind_of(t) == 'C') assign(t.YLAB, t.IINC == 1 ? "Norm. Counts" : "Counts");
  put(t.PTITLE[1], 41, fit(" Observed Profile", 26));

  int npc = (t.NCHAN - 1) / t.KCOMP + 1;
  Array1<float> xc(npc), yc(npc);
  CMPRPAT(t.HTYPE, t.NCHAN, t.YOUT, t.XOUT, npc, yc.vec(), xc.vec());
  if (npc < 1) {
    unit_write(6, "(A,I3,A,I6,A)", " *** No channel to plot: a compression ratio of", t.KCOMP, " on", t.NCHAN,
               " points ***");
    return;
  }
  PLTPATT(npc, xc, yc, xmin, xmax, 0, {}, {}, t.IFLAG, t.PTITLE, trim_right(xlab), trim_right(t.YLAB), 0, {});
}

void tanquil_list(const TanquilRun& t) {
  unit_write(6, "(1X,A,I3,A)", " A data compression ratio of", t.KCOMP, " will be used");
  say(inc_message(t));
  say(dsp_message(t));
  say(scale_message(t));
  say(cursor_message(t));
}

void tanquil_text(TanquilRun& t) {
  if (!bank_selected(t, "text output")) return;
  WRPATTXT(t.HTYPE, t.WHAT, t.NCHAN, t.X, t.Y, t.WINC, t.READ);
}

void tanquil_main() {
  PRGBNR(6, "TANQUIL", "Powder pattern plotting program");
  SETGRAF("TANQUIL");
  TanquilRun t;
  t.KCOMP = 1;
  t.MODE = 1;
  char command = 'F';
  for (;;) {
    switch (command) {
      case 'B': tanquil_bank(t); break;
      case 'C':
        t.IFLAG ^= 8;
        say(cursor_message(t));
        break;
      case 'F':
        tanquil_file(t);
        tanquil_bank(t);
        break;
      case 'I':
        t.IINC = 1 - t.IINC;
        say(inc_message(t));
        break;
      case 'K':
        ASKINT("Enter data compression ratio (1-99)", t.MODE, t.KCOMP);
        t.KCOMP = std::clamp(t.KCOMP, 1, 99);
        break;
      case 'L': tanquil_list(t); break;
      case 'O': tanquil_text(t); break;
      case 'P': tanquil_plot(t); break;
      case 'R': tanquil_refine(t); break;
      case 'S':
        t.IFLAG ^= 2;
        say(scale_message(t));
        break;
      case 'T':
        t.IDSP = 1 - t.IDSP;
        say(dsp_message(t));
        break;
      case 'X':
        CLSGRAF();
        stop("TANQUIL terminated successfully");
      default: break;
    }
    command = menu_ask(command_menu(), t.MODE);
    t.MODE = 1;
  }
}

}  // namespace vorn
