// Choosing histograms, showing their status, phase types, damping factors and ranges.
#include <algorithm>
#include <utility>

#include "editors/common/hstsel.h"
#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"

namespace vorn {
namespace {

// Unit number that receives all output in this file; say writes one record per call.
constexpr int SCREEN = 6;

void say(std::string_view text) { unit_write(SCREEN, "(A)", text); }

// The histograms a routine may index: NHST as given, but never past the caller's table.
int usable(int nhst, const Array1<std::string>& htyp) { return std::clamp(nhst, 0, htyp.size()); }

// Character C (counted from 1) of a type string. Column 1 is the kind (P is treated as powder) and
// column 4 is the use flag read by say_status, NXTHST and the powder tests.
char column(std::string_view type, int c) { return cols(type, c, c)[0]; }

// Value of a histogram record, blank when the record is missing.
std::string hst_value(int iexp, int ihst, std::string_view field) {
  std::string value;
  // Key is the histogram prefix followed by the six-character field name, e.g. "  HNAM".
  read_exact(iexp, HSTKEY(ihst) + std::string(field), value);
  return value;
}

void say_status(std::string_view htype) {
  // A blank column 4 marks a histogram in use and '*' marks one left out; any other letter is a
  // processing state, read according to column 1.
  const char flag = column(htype, 4);
  if (flag == ' ') {
    say(" **** Histogram will be used in least-squares");
    return;
  }
  if (flag == '*') {
    say(" **** Histogram will not be used in least-squares");
    return;
  }
  // Letters not listed print nothing more, and kinds other than P and S get no status line at all.
  const char kind = column(htype, 1);
  if (kind == 'P') {
    say(" Histogram is not ready to be used in least-squares");
    switch (flag) {
      case 'R': say(" Histogram needs to be processed by CADRENO"); break;
      case 'E': say(" Minimum d-spacing must be set before processing by CADRENO"); break;
      case 'X': say(" Histogram is the VICTIM of an aborted CADRENO run"); break;
      default: break;
    }
  } else if (kind == 'S') {
    switch (flag) {
      case 'R': say(" Histogram needs to be processed by KIVRA"); break;
      case 'X': say(" Histogram is the VICTIM of an aborted KIVRA run"); break;
      case 'F': say(" Histogram peak positions have been determined by GORVIL"); break;
      case 'G': say(" Histogram peak positions determined by GORVIL, but will NOT be used"); break;
      case 'I': say(" Histogram intensity data has been generated with MARDOLENK"); break;
      case 'N': say(" New SCD histogram which has not been processed with either GORVIL or MARDOLENK"); break;
      default: break;
    }
  }
}

// Two numbers from the current line, each clipped to lo..hi, in ascending order.
void ask_range(std::string_view first, std::string_view last, int lo, int hi, int& n1, int& n2) {
  ASKINT(first, 1, n1);
  ASKINT(last, 1, n2);
  // Clipping comes before the swap: with lo 1, hi 5 and answers 7 and 2, n1 becomes 5 and n2 stays
  // 2, and the swap gives 2..5. When hi is below lo both end at hi, so NHST 0 gives 0..0.
  for (int* n : {&n1, &n2}) {
    if (*n < lo) *n = lo;
    if (*n > hi) *n = hi;
  }
  if (n2 < n1) std::swap(n1, n2);
}

}  // namespace

void LSTHSTAT(int iexp, int ihst, std::string_view htype) {
  // HNAM holds the title from column 3; only its first 60 characters are printed.
  const std::string title = cols(hst_value(iexp, ihst, "  HNAM"), 3, 68);
  const std::string shown = cols(title, 1, 60);
  const std::string kind = cols(htype, 1, 3);
  // Missing or unreadable records leave the numbers at 0.
  int ibank = 0;
  float x1 = 0.0f, x2 = 0.0f;
  // Only these four kinds have a bank number; for the rest ibank stays 0 and is not printed.
  if (kind == "PNT" || kind == "PXE" || kind == "PNC" || kind == "PXC")
    layout_read("(I5)", hst_value(iexp, ihst, " BANK "), ibank);
  if (kind == "PNT" || kind == "PXE") {
    // A T in column 3 takes two-theta from the second ten-column field of BNKPAR, otherwise from
    // the first field of ICONS.
    if (column(htype, 3) == 'T')
      layout_read("(10X,F10.0)", hst_value(iexp, ihst, "BNKPAR"), x1);
    else
      layout_read("(F10.0)", hst_value(iexp, ihst, " ICONS"), x1);
    unit_write(SCREEN, "(' Histogram no. ',I3,' Bank no.',I3,' Two-theta = ',F8.2,/,' Title: ',A)", ihst, ibank,
               x1, shown);
  } else if (kind == "PNC") {
    layout_read("(F10.0)", hst_value(iexp, ihst, " ICONS"), x1);
    unit_write(SCREEN, "(' Histogram no. ',I3,' Bank no.',I3,' Lambda = ',F8.5,/,' Title: ',A)", ihst, ibank, x1,
               shown);
  } else if (kind == "PXC") {
    layout_read("(2F10.0)", hst_value(iexp, ihst, " ICONS"), x1, x2);
    unit_write(SCREEN, "(' Histogram no. ',I3,' Bank no.',I3,' Lambda1,lambda2 = ',2F8.5,/,' Title: ',A)", ihst,
               ibank, x1, x2, shown);
  } else {
    unit_write(SCREEN, "(' Histogram no. ',I3,/,' Title: ',A)", ihst, shown);
  }
  say_status(htype);
}

void ASKHST(int nhst, const Array1<std::string>& htyp, int& ihst) {
  // It starts at 0, outside every range, so accepting the default on the first call is refused.
  static int last = 0;  // the default is the last number answered in this run
  ihst = 0;
  const int n = usable(nhst, htyp);
  if (n < 1) {
    // Every number would be out of range: asking would never end.
    say(" No histograms available");
    return;
  }
  // Mode 1 is used only for the first question; every retry uses mode 0.
  int mode = 1;
  for (;;) {
    ASKINT(" Enter histogram number", mode, last);
    if (last >= 1 && last <= n) break;
    say(" Histogram number out of range");
    mode = 0;
  }
  ihst = last;
  say(" New histogram selected");
}

void ASKPHST(int nhst, const Array1<std::string>& htyp, int& ihst) {
  const int n = usable(nhst, htyp);
  bool powder = false;
  // The scan covers the same clipped count that ASKHST accepts, so once a powder entry exists, the
  // loop below can end.
  for (int i = 1; i <= n; ++i) powder = powder || column(htyp[i], 1) == 'P';
  if (n >= 1 && !powder) {
    // No answer could be accepted.
    ihst = 0;
    say(" No powder histograms available");
    return;
  }
  for (;;) {
    ASKHST(nhst, htyp, ihst);
    // ASKHST gives 0 only when there are no histograms, which also ends the loop.
    if (ihst == 0 || column(htyp[ihst], 1) == 'P') return;
    say(" Not a powder histogram - try again");
  }
}

void NXTHST(int nhst, const Array1<std::string>& htyp, int& ihst) {
  const int n = usable(nhst, htyp);
  if (n == 0) return;
  for (int steps = 1;; ++steps) {
    // A number outside 0..n (the caller's own) steps as if from the nearest end.
    if (ihst >= n) {
      say(" **** No more histograms available ****");
      ihst = 1;
    } else {
      // Example with n 3: from 3 (or 7) the message is printed and the step lands on 1; from -2 it
      // lands on 1; from 1 it lands on 2.
      ihst = std::max(ihst, 0) + 1;
    }
    // After n steps it returns wherever it stands, so a table whose entries are all flagged '*'
    // cannot make it loop for ever.
    if (column(htyp[ihst], 4) != '*' || steps >= n) return;
  }
}

void NXTPHST(int nhst, const Array1<std::string>& htyp, int& ihst) {
  const int n = usable(nhst, htyp);
  if (n == 0) return;
  for (int calls = 1;; ++calls) {
    NXTHST(nhst, htyp, ihst);
    // Each call skips excluded histograms. The call count stops the search after n calls even when
    // no powder histogram is in use, and IHST is then left on a non-powder one.
    if (column(htyp[ihst], 1) == 'P' || calls >= n) return;
  }
}

void ASKDAMP(std::string_view what, int& idamp) {
  const std::string prompt = "Enter new " + std::string(what) + " damping factor (0 to 9)";
  int mode = 1;
  for (;;) {
    // Repeats until the factor is 0..9; the prompt names WHAT, e.g. "Enter new Fsolv damping
    // factor (0 to 9)".
    ASKINT(prompt, mode, idamp);
    if (idamp >= 0 && idamp <= 9) return;
    mode = 0;
  }
}

void ASKHSRNG(int nhst, int& ih1, int& ih2) {
  ask_range("Enter starting & ending histogram numbers", "Enter ending histogram number", 1, nhst, ih1, ih2);
}

void ASKPHRNG(int& ip1, int& ip2) {
  ask_range("Enter beginning & ending phase numbers", "Enter ending phase number", 1, MAXPHS, ip1, ip2);
}

void ASKHPRNG(int nhst, int& ih1, int& ih2, int& ip1, int& ip2) {
  ASKHSRNG(nhst, ih1, ih2);
  ASKPHRNG(ip1, ip2);
}

}  // namespace vorn
