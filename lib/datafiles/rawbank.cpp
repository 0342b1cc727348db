// Bank headers, the bank list, time maps and the reading of one bank. A header's record count
// decides where the next header stands, so a negative one is refused rather than followed.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/datafiles/binning.h"
#include "lib/datafiles/datafiles_util.h"
#include "lib/datafiles/rawfile.h"
#include "lib/dialog/dialog.h"

namespace vorn {

// Leading blanks are dropped and the word ends at the next blank, so ' a.dat x' gives 'a.dat', and
// an all-blank text gives ''.
std::string first_word(std::string_view s) {
  std::string t = trim_left(s);
  std::size_t b = t.find(' ');
  return b == std::string::npos ? t : t.substr(0, b);
}

void stop_at_record(int rc, int unit, int n) {
  unit_write(6, "(A,I5)", " The record requested was ", n);
  STPIOERR(rc, unit);
}

// A positive status stops the run after naming the record. Other statuses come back, and the text
// is padded or cut to 80 columns so column tests never run past it.
int read_raw_record(int unit, int n, std::string& rec) {
  int rc = unit_read_rec(unit, n, rec);
  if (rc > 0) stop_at_record(rc, unit, n);
  rec = fit(rec, 80);
  return rc;
}

// The text in columns 1-20 of record 2 decides this. When record 2 cannot be read, the headers
// start at 2.
int first_header_record(int unit) {
  std::string rec;
  if (read_raw_record(unit, 2, rec) == IO_OK && cols(rec, 1, 20) == "Instrument parameter") return 3;
  return 2;
}

void report_bad_header(const std::string& rec) {
  unit_write_line(6, " **** ERROR *****");
  unit_write_line(6, " Translation of the header record failed. Record read was");
  unit_write_line(6, " " + cols(rec, 1, 79));
  unit_write_line(6, " **** ERROR *****");
  unit_write_line(6, "");
}

// The range test is false for NaN and infinities, so they are refused. Other values truncate
// towards zero: 12.9 gives 12 and -3.7 gives -3.
bool to_count(float v, int& out) {
  if (!(v > -2147483649.0f && v < 2147483648.0f)) return false;
  out = static_cast<int>(v);
  return true;
}

namespace {

// Record n + count + 1, the next header after a block; false when it lies past any file.
bool skip_block(int& irec, int nrec) {
  // Irec 5 with 100 data records gives 106. The sum is taken in 64 bits, so a huge count fails
  // instead of wrapping.
  long long next = static_cast<long long>(irec) + nrec + 1;
  if (next > INT_MAX) return false;
  irec = static_cast<int>(next);
  return true;
}

// The record at irec or, past "#" records, the first after it; IO_END at the end of the file.
// Any other failed read ends the run.
int read_header(int unit, int& irec, std::string& rec) {
  for (;; ++irec) {
    int st = read_raw_record(unit, irec, rec);
    if (st == IO_END) return st;
    // read_raw_record has already stopped on positive statuses; this stops on any other status
    // that is neither success nor end of file.
    if (st != IO_OK) STPIOERR(st, unit);
    if (rec[0] != '#') return IO_OK;
  }
}

struct Tokens {
  std::string line;
  int ipos;
  std::string token = std::string(80, ' ');
  int ltok = 0;
  void next() { GETTOK(line, ipos, token, ltok); }
  std::string word() const { return token.substr(0, static_cast<std::size_t>(ltok)); }
  float number(int& ierr) { return PRSRFLD(token, ltok, ierr); }
  int integer(int& ierr) {
    int v = 0;
    float x = number(ierr);
    // A number with no 32-bit integer becomes an error, and 0 is returned.
    if (ierr == 0 && !to_count(x, v)) ierr = 1;
    return v;
  }
};

}  // namespace

void PRSBANK(const std::string& LINE, int& IBANK, int& NCHAN, int& NREC, std::string& BINTYP,
             Array1<float>& BCOEF, int& IERR, std::string& TYPE) {
  // IERR stays 1 on the early return, so a record that is neither BANK nor TIME_MAP counts as a
  // failed header, and its outputs keep their values.
  IERR = 1;
  // One blank past the record's 80 columns: a token ending in column 80 keeps its last character.
  Tokens tk{fit(LINE, 81), 0};
  if (cols(tk.line, 1, 4) == "BANK") {
    tk.ipos = 5;
  } else if (cols(tk.line, 1, 8) == "TIME_MAP") {
    tk.ipos = 9;
  } else {
    return;
  }
  int ierr = 0;
  tk.next();
  IBANK = tk.integer(ierr);
  tk.next();
  NCHAN = tk.integer(ierr);
  tk.next();
  NREC = tk.integer(ierr);
  tk.next();
  // Padded to 8 so that a bank referring to a time map compares whole with TIME_MAP. Callers use
  // columns 1-4 as the binning type.
  BINTYP = fit(tk.word(), 8);
  tk.next();
  if (BINTYP == "TIME_MAP") {
    // Such a bank carries one number, the map number that RDRAWHST looks up. In a TIME_MAP header,
    // the same place holds the clock width.
    BCOEF[1] = tk.number(ierr);
    tk.next();
  } else {
    for (int k = 1; k <= 4; ++k) {
      // Reads at most four coefficients and stops at the first empty token or failed number.
      // Absent coefficients keep what BCOEF already held.
      if (ierr != 0 || tk.ltok == 0) break;
      BCOEF[k] = tk.number(ierr);
      tk.next();
    }
  }
  // The word after the numbers picks the point layout; an empty or unknown word gives STD.
  std::string w = tk.word();
  if (w.rfind("ALT", 0) == 0) {
    TYPE = "ALT ";
  } else if (w.rfind("ESD", 0) == 0) {
    TYPE = "ESD ";
  } else if (w.rfind("FXY", 0) == 0) {
    TYPE = w.size() > 3 && w[3] == 'E' ? "FXYE" : "FXY ";
  } else {
    TYPE = "STD ";
  }
  IERR = ierr;
  // A negative count would send the header search backwards for ever.
  if (NCHAN < 0 || NREC < 0) IERR = 1;
}

void RAWBNK(int IRAW) {
  int irec = first_header_record(IRAW);
  unit_write_line(6, " Banks present on this raw data file are:");
  std::string rec, bintyp, type;
  Array1<float> bcoef(4, 0.0f);
  for (;;) {
    // Every header is echoed, whether it translates or not. A record PRSBANK does not know leaves
    // nrec at 0, so the next record is read as the next header.
    if (read_raw_record(IRAW, irec, rec) != IO_OK) break;
    if (rec[0] == '#') {
      ++irec;
      continue;
    }
    int ibank = 0, nchan = 0, nrec = 0, ierr = 0;
    PRSBANK(rec, ibank, nchan, nrec, bintyp, bcoef, ierr, type);
    unit_write_line(6, " " + rec);
    if (nrec < 0) {
      unit_write_line(6, " *** The record count of this header is negative: no further banks can be found ***");
      break;
    }
    if (!skip_block(irec, nrec)) break;
  }
}

void RDTMAP(int IRAW, int IREC, int MAPNO, int& NTMAP, int& IERR) {
  std::string rec, bintyp, type;
  Array1<float> bcoef(4, 0.0f);
  int irec = IREC, mapno = 0, nval = 0, nrec = 0;
  for (;;) {
    if (read_header(IRAW, irec, rec) == IO_END) {
      IERR = 2;
      return;
    }
    PRSBANK(rec, mapno, nval, nrec, bintyp, bcoef, IERR, type);
    if (IERR != 0) {
      report_bad_header(rec);
      return;
    }
    if (cols(rec, 1, 8) == "TIME_MAP" && (mapno == MAPNO || mapno == 10)) break;
    if (!skip_block(irec, nrec)) {
      IERR = 2;
      return;
    }
  }
  float clkw = bcoef[1];
  // Nval integers make nval / 3 ranges plus one closing count. With nval 31 there are 10 ranges,
  // and all 31 values are read.
  int nt = nval / 3;
  auto refuse = [&](std::string_view why) {
    unit_write(6, "(A,I4,A,A)", " *** Time map", mapno, " cannot be used: ", why);
    IERR = 3;
  };
  // The closing triplet needs a place of its own.
  if (nt < 1 || nt > MAXTMAP - 1) return refuse("it must hold 1 to 1023 ranges");
  if (!(clkw > 0.0f)) return refuse("its clock width is not positive");
  std::vector<int> vals;
  vals.reserve(static_cast<std::size_t>(3 * nt + 1));
  // Records hold ten 8-column integers; values past the 3 nt + 1 that are needed are dropped.
  while (static_cast<int>(vals.size()) < 3 * nt + 1) {
    ++irec;
    int st = read_raw_record(IRAW, irec, rec);
    int v[10];
    if (st == IO_OK && !layout_read("(10I8)", rec, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]))
      st = IO_ERR;
    if (st != IO_OK) STPIOERR(st, IRAW);
    for (int j = 0; j < 10 && static_cast<int>(vals.size()) < 3 * nt + 1; ++j) vals.push_back(v[j]);
  }
  auto at = [&](int k, int j) { return vals[static_cast<std::size_t>(3 * (k - 1) + j)]; };
  int step = at(nt, 2);
  if (step == 0) return refuse("its last range has a step of 0");
  long long last = vals.back();
  // The last channel covered is the first channel of the last range plus the rounded-up number of
  // steps to the final count. The range (100, 5000, 10) with final count 5095 gives 100 + (95 + 9)
  // / 10 = 110.
  long long end = at(nt, 0) + (last - at(nt, 1) + step - 1) / step;
  if (end + 1 > INT_MAX || end < INT_MIN) return refuse("it ends beyond the last channel number");
  RAWBIN.BINTYP = cols(bintyp, 1, 4);
  RAWBIN.BCOEF[1] = clkw;
  for (int k = 1; k <= nt; ++k)
    for (int j = 0; j < 3; ++j) RAWBIN.TMAP[k][j] = at(k, j);
  // The closing triplet starts one channel past the end with step 0, which CHANPOS refuses. It
  // keeps the final count, which FNDCHAN uses as its upper bound.
  RAWBIN.TMAP[nt + 1][0] = static_cast<int>(end + 1);
  RAWBIN.TMAP[nt + 1][1] = static_cast<int>(last);
  RAWBIN.TMAP[nt + 1][2] = 0;
  RAWBIN.NTMAP = nt + 1;
  RAWBIN.CLKW = RAWBIN.BCOEF[1];
  // NTMAP returns the last channel the map covers, not the triplet count kept in RAWBIN.
  NTMAP = static_cast<int>(end);
  IERR = 0;
}

void RDRAWHST(int IRAW, int IBANK, const std::string& HTYPE, std::string& TITLE, int& NCHAN,
              std::span<float> X, std::span<float> Y, int IWT, std::span<float> VAR, int& IERR) {
  int first = first_header_record(IRAW);
  std::string title, rec, bintyp, type;
  if (read_raw_record(IRAW, 1, title) != IO_OK) title = blanks(80);
  Array1<float> bcoef(4, 0.0f);
  int irec = first, ibank = 0, nrec = 0;
  for (;;) {
    if (read_header(IRAW, irec, rec) == IO_END) {
      NCHAN = 0;
      IERR = 2;
      return;
    }
    // Each header's coefficients are its own, not those left by the header before it.
    bcoef.fill(0.0f);
    PRSBANK(rec, ibank, NCHAN, nrec, bintyp, bcoef, IERR, type);
    if (IERR != 0) {
      report_bad_header(rec);
      NCHAN = 0;
      return;
    }
    // TIME_MAP headers are passed over; the first BANK header with number IBANK is taken.
    if (cols(rec, 1, 8) != "TIME_MAP" && ibank == IBANK) break;
    if (!skip_block(irec, nrec)) {
      NCHAN = 0;
      IERR = 2;
      return;
    }
  }
  std::size_t cap = std::min(X.size(), Y.size());
  // VAR limits the points only when weights are wanted. With X and Y of 1000 entries and a bank of
  // 1200 channels, the bank is refused with IERR 3.
  if (IWT != 0) cap = std::min(cap, VAR.size());
  if (static_cast<std::size_t>(NCHAN) > cap) {
    // The count in eight columns, or in the eleven that any count fits: it must show.
    unit_write(6, layout_fits("(I8)", NCHAN) ? "(A,I8,A,I8,A)" : "(A,I11,A,I8,A)", " *** This bank has", NCHAN,
               " points; at most", static_cast<long long>(cap), " can be read ***");
    NCHAN = 0;
    IERR = 3;
    return;
  }
  if (bintyp == "TIME_MAP") {
    int mapno = 0, iend = 0;
    if (!to_count(bcoef[1], mapno)) {
      NCHAN = 0;
      IERR = 3;
      return;
    }
    // The map is searched from the first header, not from this bank, so a map standing before or
    // after this bank is found.
    RDTMAP(IRAW, first, mapno, iend, IERR);
    if (IERR != 0) {
      NCHAN = 0;
      return;
    }
    // A short map only warns; all NCHAN points are still read.
    if (iend < NCHAN) {
      const char* bell = "\a";
      unit_write(6, "(A,A)", " ******     WARNING       ******", bell);
      unit_write_line(6, " This time map is smaller than the data set");
      unit_write(6, "(A,I5,A)", " There are ", NCHAN, " data points");
      unit_write(6, "(A,I5,A,A)", " The time map can handle only ", iend, " data points", bell);
      unit_write(6, "(A,I5,A,A)", " The last ", NCHAN - iend, " points will be ignored", bell);
      unit_write(6, "(A,A)", " ******     WARNING       ******", bell);
    }
  } else {
    SETBIN(cols(bintyp, 1, 4), bcoef, NCHAN, IERR);
    if (IERR != 0) {
      NCHAN = 0;
      return;
    }
  }
  bool tof = cols(HTYPE, 3, 3) == "T";
  bool width_from_data = type == "ALT " || type == "FXY " || type == "FXYE";
  float x, y, e, step = 1.0f, prev = 1.0f;
  int ncnt = 1, zero_width = 0;
  RDRAWPT(IRAW, type, irec + 1, 0, x, y, e, step, ncnt);
  for (int i = 1; i <= NCHAN; ++i) {
    RDRAWPT(IRAW, type, irec + 1, i, x, y, e, step, ncnt);
    // For these layouts, the last point takes the previous point's width in place of the one read
    // with it.
    if (width_from_data && i == NCHAN && NCHAN > 1) step = prev;
    prev = step;
    float fn = static_cast<float>(ncnt);
    // Counts and variances are divided by NCNT and by NCNT squared. Y 200, e 200, ncnt 2 and a
    // time-of-flight step of 4 give 25 and 3.125.
    float yi = y / fn;
    float vi = IWT != 0 ? e / (fn * fn) : 0.0f;
    if (tof) {
      // A zero width leaves the point per channel and is counted for the warning below, instead of
      // dividing by zero.
      if (step != 0.0f) {
        yi = yi / step;
        vi = vi / (step * step);
      } else {
        ++zero_width;
      }
    }
    std::size_t k = static_cast<std::size_t>(i - 1);
    X[k] = x;
    Y[k] = yi;
    if (IWT != 0) VAR[k] = vi;
  }
  if (zero_width > 0)
    unit_write(6, "(A,I6,A)", " *** WARNING -", zero_width,
               " points of zero width: their intensities are per channel ***");
  TITLE = blank_controls(cols(title, 1, 66));  // it becomes a record and a listing line
  IERR = 0;
}

}  // namespace vorn
