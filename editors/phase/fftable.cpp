// Form-factor tables: the label of a typed atom type, the table editor and the fit of the
// four-Gaussian model to a table.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "editors/phase/formfactor_internal.h"
#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "lib/numeric/numeric.h"

namespace vorn {
namespace {

// Returns the one-based place of the first C in S, or 0 when it is absent. For example,
// position("FE      ", ' ') is 3.
int position(const std::string& s, char c) {
  const std::size_t p = s.find(c);
  return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

// The table in increasing order of sin theta/lambda.
void sort_table(FFTable& t) {
  // indx, as used below, holds the 1-based old positions in ascending STL order. A copy is taken
  // because the table is rewritten in place, and each FF moves with its STL.
  const int n = std::clamp(t.N, 0, FF_MAXPTS);
  if (n < 2) return;
  int indx[FF_MAXPTS];
  SORTREAL(n, t.STL.data(), indx);
  const FFTable old = t;
  for (int i = 1; i <= n; ++i) {
    t.STL[i] = old.STL[indx[i - 1]];
    t.FF[i] = old.FF[indx[i - 1]];
  }
}

// An item number 1..N, or 0 (with a message) for one the table lacks.
int ask_item(const char* prompt, int n) {
  // Asked once only: an out-of-range number is reported and the command then does nothing.
  int k = 0;
  ASKINT(prompt, 1, k);
  if (k >= 1 && k <= n) return k;
  unit_write(6, "(A,I6,A)", " **** There is no data point", k, " ****");
  return 0;
}

void list_points(const FFTable& t) {
  if (t.N <= 0) {
    ff_say(" No form factor data present");
    return;
  }
  ff_say(" #  Sin-theta/lambda   Form factor");
  for (int i = 1; i <= t.N; ++i) unit_write(6, "(I3,2(5X,F12.4))", i, t.STL[i], t.FF[i]);
}

// Packed upper triangle by rows, 1-based (i <= l), as the normal-matrix routines hold it.
int packed(int n, int i, int l) { return (i - 1) * (2 * n - i + 2) / 2 + (l - i + 1); }

const std::vector<std::string> HELP = {"  <?> - Type this help listing",    "  D   - Delete data point",
                                       "  I   - Insert data point",         "  L   - List data points",
                                       "  M   - Modify data point",         "  R   - Reset to original values",
                                       "  X   - Exit to least squares menu"};

}  // namespace

// Labels: "O" gives " O  ", "FE" gives "FE  ", "O-2" gives " O-2", and "FE+3" stays "FE+3". An
// underscore ends the label like a blank, so "FE_57" labels "FE  ". NKEY is the label's first two
// columns, then an underscore and blanks, with any text after the underscore appended. So "FE_57"
// gives "FE_57 " and "O" gives " O_   ".
void FFLABEL(const std::string& TYPE, std::string& LABEL, std::string& NKEY) {
  const std::string t = fit(TYPE, 8);
  const int ib = position(t, ' '), iu = position(t, '_');
  const int ic = std::max(position(t, '-'), position(t, '+'));
  if (ib == 2 || iu == 2)
    LABEL = " " + t.substr(0, 1) + "  ";
  else if (ib == 3 || iu == 3)
    LABEL = t.substr(0, 2) + "  ";
  else if (ic == 2)
    LABEL = " " + t.substr(0, 3);
  else
    LABEL = t.substr(0, 4);
  NKEY = LABEL.substr(0, 2) + "_   ";
  if (iu > 0) {
    std::string iso = t.substr(static_cast<std::size_t>(iu));
    const std::size_t b = iso.find(' ');
    if (b != std::string::npos) iso.resize(b);
    NKEY = fit(NKEY.substr(0, 3) + iso, 6);
  }
}

void EDTFFTB(FFTable& T) {
  // The count is clamped, and the table as it is on entry is kept for R.
  T.N = std::clamp(T.N, 0, FF_MAXPTS);
  const FFTable kept = T;
  if (T.N == FF_MAXPTS) ff_say(" No more points can be added.");
  for (;;) {
    std::string letters = "LX";
    if (T.N > 0) letters += "DM";
    if (T.N < FF_MAXPTS) letters += "I";
    if (kept.N > 0) letters += "R";
    switch (ff_menu(" Form factor data editing options - (<?>,D,I,L,M,R,X)", HELP, letters)) {
      case 'D': {
        const int k = ask_item(" Item number to delete ?", T.N);
        if (k == 0) break;
        // Later points move down one place to close the gap.
        for (int i = k; i < T.N; ++i) {
          T.STL[i] = T.STL[i + 1];
          T.FF[i] = T.FF[i + 1];
        }
        --T.N;
        break;
      }
      case 'I': {
        float s = 0, f = 0;
        ask_ff_number(" Enter Sin-t/Lam & FF", 1, 8, s);
        ask_ff_number(" Enter FF", 1, 8, f);
        ++T.N;
        T.STL[T.N] = s;
        T.FF[T.N] = f;
        sort_table(T);
        break;
      }
      case 'L': list_points(T); break;
      case 'M': {
        const int k = ask_item(" Item number to modify ?", T.N);
        if (k == 0) break;
        ask_ff_number(" New Sin-t/Lam & FF", 1, 8, T.STL[k]);
        ask_ff_number(" New FF", 1, 8, T.FF[k]);
        // Sorting again may move the modified point and renumber the items.
        sort_table(T);
        break;
      }
      // Undoes every change made since the editor was entered.
      case 'R': T = kept; break;
      default: return;  // X
    }
  }
}

bool FITFF(const FFTable& T, Array1<float>& COEF) {
  // Terms are counted by nonzero A. For example, with A1, A2 and A3 set and A4 zero, nterm is 3
  // and npar is 7.
  int nterm = 0;
  for (int k = 1; k <= 4; ++k)
    if (COEF[2 * k - 1] != 0.0f) ++nterm;
  if (nterm == 0) {
    ff_say(" Insufficient no. of terms");
    return false;
  }
  const int npar = 2 * nterm + 1;
  const int n = std::clamp(T.N, 0, FF_MAXPTS);
  // At least npar+1 points are needed so that n - npar, the divisor of chisq, is positive.
  if (n <= npar) {
    unit_write(6, "(A,I4,A,I3,A)", " **** Only", n, " data points: a fit of", npar,
               " parameters needs more - no fit ****");
    return false;
  }
  unit_write(6, "(A,I2,A)", " Least squares fit for", nterm, " terms");

  // P(1) = C, P(2k) = A_k, P(2k+1) = B_k; the first npar are refined, the rest stay in the model.
  float p[10];
  p[1] = COEF[9];
  for (int i = 1; i <= 8; ++i) p[i + 1] = COEF[i];

  float a[45], b[9], sc[9], w[9], d[10];
  int ipiv[9];
  for (int cycle = 1;; ++cycle) {
    std::fill(a, a + 45, 0.0f);
    std::fill(b, b + 9, 0.0f);
    float sumfo = 0, sumd = 0, sumwfo = 0, sumwd = 0;
    for (int j = 1; j <= n; ++j) {
      const float s = T.STL[j], fo = T.FF[j];
      // Weight exp(-(s-0.5)^2): 1 at s=0.5, and about 0.78 at s=0 and at s=1.
      const float wt = std::exp(-((s - 0.5f) * (s - 0.5f)));
      const float sq = s * s;
      float fc = p[1];
      d[1] = 1.0f;
      for (int k = 1; k <= 4; ++k) {
        const float arg = -p[2 * k + 1] * sq;
        // At an argument of 3 or more, the exponential is replaced by 20, just under exp(3) (about
        // 20.09), which bounds each term.
        const float e = arg < 3.0f ? std::exp(arg) : 20.0f;
        fc += p[2 * k] * e;
        // Derivatives of fc: 1 for C, the exponential for A_k, and -A_k times the exponential
        // times s^2 for B_k.
        d[2 * k] = e;
        d[2 * k + 1] = -p[2 * k] * e * sq;
      }
      const float dev = fo - fc;
      sumfo += fo;
      sumd += std::fabs(dev);
      sumwfo += wt * fo * fo;
      sumwd += wt * dev * dev;
      for (int i = 1; i <= npar; ++i) {
        // Weighted normal equations over the first npar parameters only, with a as a packed upper
        // triangle and b as the right-hand side.
        for (int l = i; l <= npar; ++l) a[packed(npar, i, l) - 1] += wt * d[i] * d[l];
        b[i - 1] += wt * dev * d[i];
      }
    }
    const float rp = sumfo != 0.0f ? 100.0f * sumd / sumfo : 0.0f;
    const float rpw = sumwfo > 0.0f ? 100.0f * std::sqrt(sumwd / sumwfo) : 0.0f;
    const float chisq = sumwd / static_cast<float>(n - npar);
    // damp is rpw to the power -0.25, kept within 0.1 to 0.9. For example, rpw 16 gives 0.5, and
    // rpw 1 gives 1, clamped to 0.9.
    float damp = rpw > 0.0f ? std::exp(-0.25f * std::log(rpw)) : 0.9f;
    damp = std::clamp(damp, 0.1f, 0.9f);
    unit_write(6, "(A,I4,A,G10.3,A,G10.3,A,G10.3,A,F6.4)", " Cycle", cycle, " RP= ", rp, " RPW= ", rpw,
               " CHISQ= ", chisq, " DAMP= ", damp);

    float dlog = 0;
    // After scaling, solving and unscaling, the code reads b as the shifts and the diagonal of a,
    // times chisq, as the squared errors.
    SCALNM(npar, 0, 1.0f, a, b, sc);
    SOLVNM(npar, a, b, dlog, ipiv, 1, w, 0);
    UNSCLNM(npar, 0, 1.0f, sc, a, b);

    ff_say(" PARM.NO.   NEW VALUE     SHIFT        ERROR       SHIFT/ERROR");
    for (int i = 1; i <= npar; ++i) {
      const float v = b[i - 1];
      const float esd = std::sqrt(chisq) * std::sqrt(std::max(a[packed(npar, i, i) - 1], 0.0f));
      const float ratio = (v != 0.0f && esd > 0.0f) ? v / esd : 0.0f;
      p[i] = p[i] + damp * v;
      // Even indices are the A terms; none is allowed below -1.
      if (i % 2 == 0 && p[i] < -1.0f) p[i] = -1.0f;
      unit_write(6, "(1X,I6,3E15.6,F10.2)", i, p[i], v, esd, ratio);
    }
    // Only an answer starting with N stops the fit; a blank answer runs another cycle.
    std::string more = " ";
    ASKSTR("Do you want another cycle (<Y>/N)?", 0, more);
    UPSTRG(more);
    if (more[0] == 'N') break;
  }
  // All parameters are copied back; those beyond npar come back as they went in.
  COEF[9] = p[1];
  for (int i = 1; i <= 8; ++i) COEF[i] = p[i + 1];
  return true;
}

}  // namespace vorn
