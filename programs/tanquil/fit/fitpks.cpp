// The R command: a sub-command loop over a list of up to 30 peaks and a background polynomial
// fitted to a range of the current bank, with the list file of the results. The range, the
// background and the peaks stay from one R command to the next; the profile function is read
// again from the bank's instrument set at every entry.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lib/base/layout.h"
#include "lib/base/os.h"
#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/datafiles/binning.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"
#include "lib/expfile/prcf.h"
#include "programs/tanquil/fit/peakfit.h"
#include "programs/tanquil/fit/peakfit_internal.h"

namespace vorn {

namespace {

constexpr int SCREEN = 6;

void say(std::string_view text) { unit_write(SCREEN, "(A)", text); }

// What one R command leaves for the next.
struct FitState {
  bool ranged = false;  // a range has been chosen in this run
  int PTYPE = 0, NCOF = 0;
  float CUTOFF = 0.0f;
  ProfileCoefs COEF;
  std::string CFLAG = std::string(MAXPRCF, ' ');
  int NPEAK = 0, NPAR = 0;
  PeakTable PAR, ESD;
  Fixed1<std::string, MAXPEAK> PFLAG;
  Fixed1<float, MAXPEAK> DSP;
  std::string GFLAG = std::string(MAXPKPAR, 'N');
  int NBKG = 1;
  BkgTerms BKG, BKGESD;
  char BREF = 'Y';
  int ICH1 = 1, ICH2 = 1, NPTS = 0;
  float XRMIN = 0.0f, XRMAX = 0.0f, DLO = 0.0f, DHI = 0.0f;
  // The bank the range was chosen on (kind, points, first and last position).
  char range_kind = ' ';
  int range_nchan = 0;
  float range_first = 0.0f, range_last = 0.0f;
  Array1<float> XF, YF, YC, WF;
  Array1<int> ICODE;
  int IFIT = 0, KFLAG = 12, MODE = 0;
  std::string OUTNAME = std::string(255, ' ');
  std::string APPEND = std::string(1, 'N');
  FitState() {
    for (int p = 1; p <= MAXPEAK; ++p) PFLAG[p] = std::string(MAXPKPAR, 'N');
  }
};
FitState fs;

// The bank and its constants as the main program handed them.
struct Bank {
  int IINST, IBANK, ISET;
  std::string HTYPE;
  char kind;   // 'T', 'C' or 'E'
  std::string kind2;  // "NT", "NC", "XC" or "XE"
  float DIFC, DIFA, ZERO, WAVE1, WAVE2, KRATIO, SINTH;
  float XSCALE;  // position unit to the unit of CALCDSP
  float RAWSCALE;  // position unit to the raw-file unit of FNDCHAN
  int NCHAN;
  const std::vector<float>& X;
  const std::vector<float>& Y;
  const std::vector<float>& WINC;
  const std::vector<float>& VAR;
  const PlotTitle& PTITLE;
  std::span<const ReadFile> READ;  // the files the run reads, which the list file never replaces
  std::string XLAB, YLAB;
  bool ka2() const { return kind2 == "XC" && WAVE2 > 0.0f; }
  // Point j (1..NCHAN) of a bank array; 0 past its end.
  static float at(const std::vector<float>& v, int j) {
    return j >= 1 && static_cast<std::size_t>(j) <= v.size() ? v[static_cast<std::size_t>(j - 1)] : 0.0f;
  }
};

float dspacing(const Bank& b, float pos, float& dder) {
  return CALCDSP(b.HTYPE, b.DIFC, b.DIFA, b.ZERO * b.XSCALE, b.WAVE1, pos * b.XSCALE, dder);
}
float dspacing(const Bank& b, float pos) {
  float dder = 0.0f;
  return dspacing(b, pos, dder);
}

// Channel of a position as typed; one outside the bank stays outside, so that it marks no point.
int channel_of(const Bank& b, float pos) {
  int ich = 1, iout = 0;
  float step = 0.0f, pos0 = 0.0f;
  FNDCHAN(typed_position(pos, b.RAWSCALE), ich, step, pos0, iout);
  return ich;
}

// Marks the fitted point of a channel, when the channel lies within the range.
void mark(int ich, int code) {
  if (ich >= fs.ICH1 && ich <= fs.ICH2 && fs.ICODE.in_range(ich - fs.ICH1 + 1)) fs.ICODE[ich - fs.ICH1 + 1] = code;
}

// ---- the kind's routines ----
void list_coefficients(const Bank& b) {
  int ncof = fs.NCOF, itype = fs.PTYPE;
  if (b.kind2 == "NT") EDTPFNT('L', ncof, itype, fs.COEF, fs.CFLAG, 1, 1);
  else if (b.kind2 == "NC") EDTPFNC('L', ncof, itype, fs.COEF, fs.CFLAG, 1, 1);
  else if (b.kind2 == "XC") EDTPFXC('L', ncof, itype, fs.COEF, fs.CFLAG, 1, 1);
  else if (b.kind2 == "XE") EDTPFXE('L', ncof, itype, fs.COEF, fs.CFLAG, 1, 1);
}

void edit_peak(const Bank& b, char mode, PeakPar& par, std::string& flag) {
  if (b.kind2 == "NT") EDTPKNT(mode, fs.NPAR, fs.PTYPE, par, flag);
  else if (b.kind2 == "NC") EDTPKNC(mode, fs.NPAR, fs.PTYPE, par, flag);
  else if (b.kind2 == "XC") EDTPKXC(mode, fs.NPAR, fs.PTYPE, par, flag);
  else if (b.kind2 == "XE") EDTPKXE(mode, fs.NPAR, fs.PTYPE, par, flag);
}

// The time-of-flight shapes of types 3-5 raise a gam below 0.1 to 0.1; the peak holds the
// value used, so that the listing and the list file show it.
void floor_tof_gam(const Bank& b, PeakPar& par) {
  if (b.kind == 'T' && fs.PTYPE >= 3 && fs.PTYPE <= 5 && par[6] < 0.1f) par[6] = 0.1f;
}

void start_values(const Bank& b, int p) {
  PeakPar& par = fs.PAR[p];
  if (b.kind2 == "NT") INIPKNT(fs.PTYPE, fs.COEF, fs.NPAR, par, fs.DSP[p], b.SINTH);
  else if (b.kind2 == "NC") INIPKNC(fs.PTYPE, fs.COEF, fs.NPAR, par, fs.DSP[p], par[1]);
  else if (b.kind2 == "XC") INIPKXC(fs.PTYPE, fs.COEF, fs.NPAR, par, fs.DSP[p], par[1]);
  else if (b.kind2 == "XE") INIPKXE(fs.PTYPE, fs.COEF, fs.NPAR, par);
  floor_tof_gam(b, par);
}

void intensity_only(int p) {
  fs.PFLAG[p] = std::string(MAXPKPAR, 'N');
  fs.PFLAG[p][1] = 'Y';
}

// ---- instrument profile function ----
// Header key of profile function K (1-9, key column 11) of the bank's set.
std::string profile_key(const Bank& b, int k) { return prcf_set_key(INSKEY(b.ISET), k); }

// Reads profile function K of the bank's set: its header (type, count, cut-off) and
// coefficient records. False when the header is missing.
bool read_profile(const Bank& b, int k) {
  const std::string key = profile_key(b, k);
  std::string value;
  if (read_exact(b.IINST, key, value) != 0) return false;
  const PrcfHeader h = prcf_header(value);  // a stored count above the table is cut to it
  fs.PTYPE = h.type;
  fs.NCOF = h.ncof;
  fs.CUTOFF = h.cutoff;
  prcf_read_coefs(b.IINST, key, fs.NCOF, fs.COEF);
  return true;
}

void clear_profile() {
  fs.PTYPE = 0;
  fs.NCOF = 0;
  fs.CUTOFF = 0.0f;
  for (int i = 1; i <= MAXPRCF; ++i) fs.COEF[i] = 0.0f;
  fs.CFLAG = std::string(MAXPRCF, ' ');
}

// ---- fit range and arrays ----
void fill_arrays(const Bank& b) {
  // A range kept from another bank is limited to this one.
  fs.ICH1 = std::clamp(fs.ICH1, 1, b.NCHAN);
  fs.ICH2 = std::clamp(fs.ICH2, 1, b.NCHAN);
  if (fs.ICH2 < fs.ICH1) std::swap(fs.ICH1, fs.ICH2);
  fs.NPTS = fs.ICH2 - fs.ICH1 + 1;
  fs.XF.resize(fs.NPTS);
  fs.YF.resize(fs.NPTS);
  fs.YC.resize(fs.NPTS);
  fs.WF.resize(fs.NPTS);
  fs.ICODE.resize(fs.NPTS);
  for (int i = 1; i <= fs.NPTS; ++i) {
    const int j = fs.ICH1 + i - 1;
    fs.XF[i] = Bank::at(b.X, j);
    fs.YF[i] = Bank::at(b.Y, j);
    const float var = Bank::at(b.VAR, j);
    fs.WF[i] = var > 0.0f ? 1.0f / var : 1.0f;
    if (b.kind == 'T') {
      // Time-of-flight data are fitted divided by the incident spectrum.
      const float winc = Bank::at(b.WINC, j);
      if (winc > 0.0f) {
        fs.YF[i] = Bank::at(b.Y, j) * winc;
        fs.WF[i] = fs.WF[i] / (winc * winc);
      } else {
        fs.YF[i] = 0.0f;
      }
    }
    fs.YC[i] = 0.0f;
    fs.ICODE[i] = 0;
  }
}

void range_dspacings(const Bank& b) {
  const float dmin = dspacing(b, fs.XRMIN), dmax = dspacing(b, fs.XRMAX);
  fs.DLO = b.kind == 'C' ? dmax : dmin;
  fs.DHI = b.kind == 'C' ? dmin : dmax;
}

void whole_bank(const Bank& b) {
  fs.ICH1 = 1;
  fs.ICH2 = b.NCHAN;
  fs.XRMIN = Bank::at(b.X, 1);
  fs.XRMAX = Bank::at(b.X, b.NCHAN);
}

// A range kept from an earlier R is this bank's when the bank is the same. On another bank its
// channels would stand for other positions: the positions are limited to the bank, or, when of
// another kind of data or outside it, the whole bank is taken; the channels and d-spacings follow.
void range_for_bank(const Bank& b) {
  const float first = Bank::at(b.X, 1), last = Bank::at(b.X, b.NCHAN);
  if (b.kind != fs.range_kind || b.NCHAN != fs.range_nchan || first != fs.range_first || last != fs.range_last) {
    if (b.kind != fs.range_kind || !(fs.XRMIN <= last && fs.XRMAX >= first)) {
      whole_bank(b);
    } else {
      fs.XRMIN = std::max(fs.XRMIN, first);
      fs.XRMAX = std::min(fs.XRMAX, last);
      fs.ICH1 = std::clamp(channel_of(b, fs.XRMIN), 1, b.NCHAN);
      fs.ICH2 = std::clamp(channel_of(b, fs.XRMAX), 1, b.NCHAN);
    }
    range_dspacings(b);
  }
  fs.range_kind = b.kind;
  fs.range_nchan = b.NCHAN;
  fs.range_first = first;
  fs.range_last = last;
}

void say_ranges() {
  unit_write(SCREEN, "(2(A,F10.6))", " Selected d-spacing range is from", fs.DLO, " to", fs.DHI);
  unit_write(SCREEN, "(2(A,F10.4))", " Selected scan range is from", fs.XRMIN, " to", fs.XRMAX);
}

void say_background() {
  unit_write(SCREEN, "(A,I2,2A)", " No. background terms =", fs.NBKG, " refine ", std::string(1, fs.BREF));
}

void wait_for_return(int mode) {
  std::string answer(1, ' ');
  ASKSTR("Enter <CR> to continue", mode, answer);
}

// The refinement holds a flagged width at 0 at that bound.
void say_held(const Bank& b, int p) {
  const PeakLayout* lay = peak_layout(b.kind, fs.PTYPE);
  if (!lay) return;
  const int n = std::min(lay->npar, static_cast<int>(fs.PFLAG[p].size()));
  for (int k = 3; k <= n; ++k)
    if (fs.PFLAG[p][static_cast<std::size_t>(k - 1)] == 'Y' && held_at_bound(k, fs.PAR[p][k]))
      say(std::string(" ") + lay->names[k - 1] + " held at its bound");
}

// ---- sub-commands ----
void cmd_list(const Bank& b) {
  say_background();
  std::vector<float> bkg;
  for (int k = 1; k <= fs.NBKG; ++k) bkg.push_back(fs.BKG[k]);
  unit_write(SCREEN, "(A,1P5G12.4)", " Coeff. ", bkg);
  say_ranges();
  fs.ICODE.fill(0);
  if (fs.NPEAK == 0) {
    say(" Peak list is empty");
    return;
  }
  say(" Selected peak list:");
  unit_write(SCREEN, "(A,I2,A,I3)", " Peak profile type no.", fs.PTYPE, " Number of coefficients:", fs.NPAR);
  for (int p = 1; p <= fs.NPEAK; ++p) {
    if (p % 6 == 0) wait_for_return(1);
    fs.DSP[p] = dspacing(b, fs.PAR[p][1]);
    unit_write(SCREEN, "(A,I3,A,F10.6,A)", " Peak no.", p, " d-spacing", fs.DSP[p], " Coeff.:");
    edit_peak(b, 'L', fs.PAR[p], fs.PFLAG[p]);
    say_held(b, p);
    mark(channel_of(b, fs.PAR[p][1]), 4);
    if (b.ka2()) {
      float dd = 0.0f;
      const float d = CALCDSP(b.HTYPE, 1.0f, 0.0f, b.ZERO * b.XSCALE, b.WAVE1, fs.PAR[p][1] * b.XSCALE, dd);
      const float pos2 = CALCPKPOS(b.HTYPE, 1.0f, 0.0f, b.ZERO * b.XSCALE, b.WAVE2, d) / b.XSCALE;
      mark(channel_of(b, pos2), 5);
    }
  }
}

void cmd_background() {
  say_background();
  int n = fs.NBKG;
  for (;;) {
    ASKINT("Enter order of background polynomial (1-5)", 1, n);
    if (n >= 1 && n <= MAXBKG) break;
    // The refused order is no default: a pending "/" would accept it again and again.
    n = std::clamp(fs.NBKG, 1, MAXBKG);
  }
  fs.NBKG = n;
  std::string answer(1, 'Y');
  ASKSTR("Do you want to refine background (<Y>/N)?", 1, answer);
  UPSTRG(answer);
  fs.BREF = answer[0] == 'N' ? 'N' : 'Y';
}

// Asks a peak number; 0 when it names no peak of the list.
int ask_peak(std::string_view prompt) {
  int p = 0;
  ASKINT(prompt, 1, p);
  if (p < 1 || p > fs.NPEAK) {
    say(" Requested peak no. out of range");
    return 0;
  }
  return p;
}

void cmd_delete() {
  const int p = ask_peak("Enter peak no. to delete");
  if (p == 0) return;
  for (int q = p; q < fs.NPEAK; ++q) {
    fs.PAR[q] = fs.PAR[q + 1];
    fs.ESD[q] = fs.ESD[q + 1];
    fs.PFLAG[q] = fs.PFLAG[q + 1];
    fs.DSP[q] = fs.DSP[q + 1];
  }
  --fs.NPEAK;
}

void cmd_erase() {
  std::string answer(1, 'N');
  ASKSTR("Are you sure you want to erase peak list (Y/<N>)?", 0, answer);
  UPSTRG(answer);
  if (answer[0] == 'Y') fs.NPEAK = 0;
}

void cmd_global(const Bank& b) {
  PeakPar unused;
  edit_peak(b, 'V', unused, fs.GFLAG);
  UPSTRG(fs.GFLAG);
  for (int p = 1; p <= fs.NPEAK; ++p) fs.PFLAG[p] = fs.GFLAG;
}

void cmd_insert(const Bank& b) {
  if (fs.NPEAK >= MAXPEAK) {
    say(" No more than 30 peaks can be fitted simultaneously");
    INPCOM.IPOS = 0;  // the position typed after I is no command
    return;
  }
  const int p = fs.NPEAK + 1;
  float pos = fs.PAR[p][1];
  ASKREAL(b.ka2() ? "Enter position of Ka1 peak only" : "Enter position of peak", 1, pos);
  fs.PAR[p][1] = pos;
  if (pos < fs.XRMIN || pos > fs.XRMAX) {
    say(" Peak is outside selected range");
    return;
  }
  fs.NPEAK = p;
  PeakPar fresh;
  fresh[1] = pos;
  fresh[2] = 1.0f;
  fs.PAR[p] = fresh;
  fs.ESD[p] = PeakPar();
  intensity_only(p);
  fs.DSP[p] = dspacing(b, pos);
  unit_write(SCREEN, "(A,F10.4)", " D-spacing for this peak is:", fs.DSP[p]);
  start_values(b, p);
  mark(channel_of(b, pos), 4);
}

void cmd_range(const Bank& b) {
  const float xlo = Bank::at(b.X, 1), xhi = Bank::at(b.X, b.NCHAN);
  // Without two positions no maximum could lie above the minimum, and the questions would
  // never end.
  if (!(xlo < xhi)) {
    say(" *** The bank has no range of positions to fit ***");
    return;
  }
  // The bank's first position, which the question shows as its limit, is a minimum too; its
  // last is not, since no maximum would then be left.
  ASKRLIM("Enter minimum and maximum of scan for peak fit", 1, xlo, xhi, 2, fs.XRMIN);
  ASKRLIM("Enter maximum of scan for peak fit", 1, fs.XRMIN, xhi, 1, fs.XRMAX);
  fs.ICH1 = std::clamp(channel_of(b, fs.XRMIN), 1, b.NCHAN);
  fs.ICH2 = std::clamp(channel_of(b, fs.XRMAX), 1, b.NCHAN);
  range_dspacings(b);
  say_ranges();
  fill_arrays(b);
}

void cmd_plot(const Bank& b) {
  if (fs.IFIT == 0) {
    PLTPATT(fs.NPTS, fs.XF, fs.YF, fs.XRMIN, fs.XRMAX, 0, {}, {}, fs.KFLAG + 1, b.PTITLE, b.XLAB, b.YLAB, 0, {});
  } else {
    PLTPATT(fs.NPTS, fs.XF, fs.YF, fs.XRMIN, fs.XRMAX, -fs.NPTS, fs.XF, fs.YC, fs.KFLAG, b.PTITLE, b.XLAB, b.YLAB,
            b.ka2() ? 5 : 4, fs.ICODE);
  }
}

void cmd_refine(const Bank& b) {
  PeakTable work = fs.PAR;
  int ierr = 0;
  REFPKS(b.HTYPE, b.WAVE1, b.WAVE2, b.KRATIO, b.ZERO, fs.NPTS, fs.XF, fs.YF, fs.WF, fs.YC, fs.NBKG, fs.BKG, fs.BKGESD,
         fs.BREF, fs.NPEAK, fs.PTYPE, work, fs.PFLAG, fs.ESD, ierr);
  if (ierr == 0) {
    fs.PAR = work;
    say(" Parameters updated");
  } else if (ierr == 2) {
    // Kept, but the lines above name what the data do not determine.
    fs.PAR = work;
    say(" Parameters updated, but not all are determined");
  } else {
    say(" Parameters not updated");
    wait_for_return(1);
  }
  fs.IFIT = 1;
}

void cmd_type(const Bank& b) {
  say(" Old instrument profile coefficients:");
  list_coefficients(b);
  const int current = fs.PTYPE;
  int want = current;
  ASKINT("Enter new profile function type", 0, want);
  if (want < 1 || want > 4) want = 1;
  int found = 0;
  for (int k = 1; k <= 9 && !found; ++k) {
    std::string value;
    if (read_exact(b.IINST, profile_key(b, k), value) != 0) break;
    if (prcf_header(value).type == want) found = k;
  }
  if (found && want != current) {
    read_profile(b, found);
    say(" New instrument profile coefficients:");
    list_coefficients(b);
  } else if (!found) {
    say(" Selected profile function not in instrument parameter file");
  }
  if (want != current) {
    fs.PTYPE = want;
    for (int p = 1; p <= fs.NPEAK; ++p) {
      start_values(b, p);
      intensity_only(p);
    }
  }
}

// Opens the list file on a free unit; 0 when none could be opened. A file the run reads is
// neither appended to nor overwritten.
int open_list_file(const Bank& b) {
  for (;;) {
    std::fill(fs.OUTNAME.begin(), fs.OUTNAME.end(), ' ');
    ASKSTR("Enter output file name", 0, fs.OUTNAME);
    const std::string name = trim_right(fs.OUTNAME);
    if (name.empty() || said_read_file(name, b.READ)) continue;
    int unit = 11;
    FNDUNIT(unit);
    int rc = IO_OK;
    if (!os_file_exists(name)) {
      rc = unit_open(unit, name, FileStatus::New, Access::Sequential);
    } else {
      std::string answer(1, ' ');
      ASKSTR("Do you want to append or overwrite your results to this file (<A>/O/N)?", 0, answer);
      UPSTRG(answer);
      if (answer[0] == 'N') continue;
      rc = answer[0] == 'O' ? unit_open(unit, name, FileStatus::Unknown, Access::Sequential)
                            : unit_open(unit, name, FileStatus::Old, Access::Append);
    }
    if (rc == IO_OK) return unit;
    std::string failed;
    int err = 0;
    say(" Unable to open file " + name + (unit_last_failure(unit, failed, err) ? ": " + os_reason(err) : ""));
  }
}

void cmd_output(const Bank& b) {
  fs.APPEND = std::string(1, 'N');
  ASKSTR("Do you want observed & fitted profile appended to list file (Y,<N>)?", 1, fs.APPEND);
  UPSTRG(fs.APPEND);
  const int u = open_list_file(b);
  unit_write(u, "(A)", " Peak fit results for " + fit(b.PTITLE[0], 66));
  unit_write(u, "(2(A,I3))", " Bank no.", b.IBANK, " Profile fxn type", fs.PTYPE);
  unit_write(u, "(A,I2)", " No. background terms =", fs.NBKG);
  std::vector<float> bkg, bkgesd;
  for (int k = 1; k <= fs.NBKG; ++k) {
    bkg.push_back(fs.BKG[k]);
    bkgesd.push_back(fs.BKGESD[k]);
  }
  unit_write(u, "(A,1P5G12.4)", " Coeff. ", bkg);
  unit_write(u, "(A,1P5G12.4)", " Esd    ", bkgesd);
  const int npar = std::clamp(fs.NPAR, 0, 7);
  std::vector<int> numbers;
  for (int k = 1; k <= npar; ++k) numbers.push_back(k);
  for (int p = 1; p <= fs.NPEAK; ++p) {
    float desd = 0.0f;
    if (fs.PFLAG[p][0] == 'Y') {
      float dder = 0.0f;
      fs.DSP[p] = dspacing(b, fs.PAR[p][1], dder);
      desd = std::fabs(dder) * fs.ESD[p][1];
      // Degrees of 2-theta to radians of theta, the unit of the derivative.
      if (b.kind == 'C') desd = desd * 0.0087266f;
    }
    unit_write(u, "(A,I3,2(A,F12.6))", " Peak no.", p, " D-spacing:", fs.DSP[p], " Esd:", desd);
    std::vector<float> val, esd;
    for (int k = 1; k <= npar; ++k) {
      val.push_back(fs.PAR[p][k]);
      esd.push_back(fs.ESD[p][k]);
    }
    unit_write(u, "(A,7I12)", " Parm.", numbers);
    unit_write(u, "(A,6X,1P7G12.6)", " Value", val);
    unit_write(u, "(A,6X,1P7G12.4)", " Esd  ", esd);
  }
  unit_write(u, "(A)", " Input for TANQUIL:");
  for (int p = 1; p <= fs.NPEAK; ++p) unit_write(u, "(A,F12.6)", " I", fs.PAR[p][1]);
  unit_write(u, "(A)", " Input for CRYSFIRE:");
  for (int p = 1; p <= fs.NPEAK; ++p) unit_write(u, "(F12.6)", fs.DSP[p]);
  if (fs.APPEND[0] == 'Y') {
    unit_write(u, "(A)", "    Pos        ICODE       Y(obs)       Y(calc)       Weight");
    for (int i = 1; i <= fs.NPTS; ++i)
      unit_write(u, "(G15.6,I5,3G15.5)", fs.XF[i], fs.ICODE[i], fs.YF[i], fs.YC[i], fs.WF[i]);
  }
  // A write that failed anywhere in the list is reported here.
  if (int rc = unit_close(u); rc != IO_OK) STPIOERR(rc, u);
}

std::vector<std::string> help_lines(bool peaks) {
  std::vector<std::string> h = {" Peak fit commands:", "  <?> - Type this help listing",
                                "  B   - Select order of polynomial for background and refinement flags"};
  if (peaks) {
    h.push_back("  C p - Change parameters for peak");
    h.push_back("  D p - Delete peak from list");
    h.push_back("  E   - Erase peak list");
    h.push_back("  G   - Global setting of peak fit variable flags");
  }
  h.push_back("  I   - Insert peak to be fitted");
  h.push_back("  K   - Toggle cursor control");
  h.push_back("  L   - List results of peak fit");
  h.push_back("  M   - Select range for peak fit");
  if (peaks) h.push_back("  O   - Output fitted peak list");
  h.push_back("  P   - Plot histogram");
  if (peaks) h.push_back("  R   - Refine peak profiles");
  h.push_back("  T   - Select new profile function type");
  if (peaks) h.push_back("  V p - Set refinement flags for peak fit");
  h.push_back("  X   - Exit from peak fitting");
  return h;
}

void entry(const Bank& b) {
  clear_profile();
  read_profile(b, 1);
  say(" Instrument profile coefficients:");
  list_coefficients(b);
  if (!fs.ranged) {
    fs.ranged = true;
    whole_bank(b);
    range_dspacings(b);
    fs.NBKG = 1;
    fs.BKG[1] = 0.0f;
    fs.NPEAK = 0;
  } else {
    for (int p = 1; p <= fs.NPEAK; ++p) intensity_only(p);
    say(" Scan range & peak fit coefficients from previous fit");
    wait_for_return(0);
  }
  range_for_bank(b);
  fs.KFLAG = 12;
  fs.IFIT = 0;
  fill_arrays(b);
}

}  // namespace

void peakfit_reset() { fs = FitState(); }

void FITPKS(int IINST, std::string_view HTYPE, int IBANK, int ISET, float DIFC, float DIFA, float ZERO, float WAVE1,
            float WAVE2, float KRATIO, float SINTH, int NCHAN, const std::vector<float>& X, const std::vector<float>& Y,
            const std::vector<float>& WINC, const std::vector<float>& VAR, const PlotTitle& PTITLE,
            std::span<const ReadFile> READ) {
  NCHAN = std::min({NCHAN, static_cast<int>(X.size()), static_cast<int>(Y.size())});
  if (NCHAN < 1) {
    say(" No histogram selected for peak fitting");
    return;
  }
  const std::string htype = fit(HTYPE, 4);
  Bank b{IINST, IBANK, ISET, htype, htype[2], cols(htype, 2, 3), DIFC, DIFA, ZERO, WAVE1, WAVE2, KRATIO, SINTH,
         1.0f, 1.0f, NCHAN, X, Y, WINC, VAR, PTITLE, READ, "", ""};
  switch (b.kind) {
    case 'T':
      b.XLAB = "TOF, msec";
      b.RAWSCALE = 1000.0f;
      break;
    case 'C':
      b.XLAB = "2-Theta, deg";
      b.XSCALE = 100.0f;
      b.RAWSCALE = 100.0f;
      break;
    case 'E': b.XLAB = "Energy, keV"; break;
    default: break;
  }
  b.YLAB = b.kind == 'T' ? "Norm. counts/musec." : "Counts";

  entry(b);
  bool list = true;  // the entry ends with a listing
  for (;;) {
    if (list) cmd_list(b);
    list = false;
    const bool peaks = fs.NPEAK > 0;
    MenuDef menu;
    menu.prompt = peaks ? "Enter peak fit command (<?>,B,C,D,E,G,I,K,L,M,O,P,R,T,V,X)"
                        : "Enter peak fit command (<?>,B,I,K,L,M,P,T,X)";
    menu.help = help_lines(peaks);
    // Letters whose condition fails are refused here, so that some of them still list.
    menu.letters = "BCDEGIKLMOPRTVX";
    menu.dollar = false;
    menu.fresh_after_help = false;
    const char c = menu_ask(menu, fs.MODE);
    fs.MODE = 1;
    if (!peaks && std::string_view("CDEGORV").find(c) != std::string_view::npos) {
      unit_write(SCREEN, "(3A)", " *** Illegal option - ", std::string(1, c), " - try again ***");
      for (const std::string& l : menu.help) say(l);
      fs.MODE = 0;
      list = c == 'R' || c == 'D' || c == 'E' || c == 'G';
      continue;
    }
    switch (c) {
      case 'B': cmd_background(); break;
      case 'C': {
        const int p = ask_peak("Enter peak no. to change");
        if (p) {
          const float pos = fs.PAR[p][1];
          edit_peak(b, 'C', fs.PAR[p], fs.PFLAG[p]);
          floor_tof_gam(b, fs.PAR[p]);
          // A peak outside the range has no points to refine it: refused as I refuses it.
          if (fs.PAR[p][1] < fs.XRMIN || fs.PAR[p][1] > fs.XRMAX) {
            say(" Peak is outside selected range");
            fs.PAR[p][1] = pos;
          }
        }
        break;
      }
      case 'D': cmd_delete(); break;
      case 'E': cmd_erase(); break;
      case 'G': cmd_global(b); break;
      case 'I': cmd_insert(b); break;
      case 'K':
        fs.KFLAG = fs.KFLAG == 12 ? 4 : 12;
        say(fs.KFLAG == 4 ? " Cursor turned off" : " Cursor turned on");
        break;
      case 'L': list = true; break;
      case 'M': cmd_range(b); break;
      case 'O': cmd_output(b); break;
      case 'P': cmd_plot(b); break;
      case 'R': cmd_refine(b); break;
      case 'T': cmd_type(b); break;
      case 'V': {
        const int p = ask_peak("Enter peak no. to set refinement flags");
        if (p) {
          edit_peak(b, 'V', fs.PAR[p], fs.PFLAG[p]);
          std::string& flag = fs.PFLAG[p];
          const std::size_t n = static_cast<std::size_t>(std::clamp(fs.NPAR, 0, MAXPKPAR));
          flag.replace(0, n, upper(flag.substr(0, n)));
        }
        break;
      }
      case 'X': return;
      default: break;
    }
    if (c == 'R' || c == 'D' || c == 'E' || c == 'G') list = true;
  }
}

}  // namespace vorn
