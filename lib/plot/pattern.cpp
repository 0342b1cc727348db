// The pattern plot: frame and titles, axes with their ticks and labels, the range and scaling
// dialogue, and the x-y plot of observed, calculated and difference curves with tick rows and
// the cursor readout.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "lib/plot/internal.h"
#include "lib/plot/plot.h"

namespace vorn {
namespace {

// Unit for this file's messages and prompts to the user.
constexpr int SCREEN = 6;
constexpr float TEXT_SIZE = 0.203f;
// A thinned curve keeps at most this many points, so one plot of any data length draws at most
// 2400 points per curve.
constexpr int MAXBUF = 2400;  // points of a thinned curve
// Bit 15 of a point flag; when IPHMASK also carries it, points whose IPFLG entry has it are left
// out of the observed, calculated and difference curves.
constexpr int EXCLUDED = 32768;
constexpr int MAXTICKS = 100;  // more would be a window no plot can show

void say(std::string_view text) { unit_write(SCREEN, "(A)", text); }

// Rounds half away from zero, then goes through trunc_int, so a NaN such as log10 of a negative
// gives 0.
int nearest(float v) { return trunc_int(std::round(v)); }

// 10 to an integer power by repeated multiplication, as the axis arithmetic expects.
float pow10i(int e) {
  float r = 1.0f;
  // The count is capped at 40 so a huge exponent cannot loop for long; pow10i(-2) gives 1/100 =
  // 0.01.
  for (int i = 0; i < std::abs(e) && i < 40; ++i) r *= 10.0f;
  return e < 0 ? 1.0f / r : r;
}

// ---- axes ----

struct Axis {
  bool x;          // x axis (else y)
  float margin;    // fraction of the range added on each side
  float limit;     // most steps across the axis
  float frame;     // frame length in plot units
};
constexpr Axis X_AXIS{true, 0.04f, 12.0f, 12.5f};
constexpr Axis Y_AXIS{false, 0.06f, 7.0f, 7.5f};

// Exponent of a tick value for its label; small exponents are written out instead.
int label_exponent(float v, const Axis& a) {
  // log10 is truncated toward zero: 0.05 gives -1.3, so -1, and 2500 gives 3.
  int e = trunc_int(std::log10(std::fabs(v)));
  // Values from 10 to 99, and from 100 to 999 on the x axis, get exponent 0 and are labelled in
  // full.
  if (e == 1 || (a.x && e == 2)) e = 0;
  return e;
}

std::string tick_label(float l, int d, const Axis& a) {
  int w = d + 3;
  // Field width from the label's magnitude. For example, on the x axis with d = 1, 50 gets F4.1,
  // 250 and -50 get F5.1, and -500 gets F6.1.
  if (!(a.x ? (l > -10 && l < 100) : l > -10)) w = (l >= 100 || l > -100) ? d + 4 : d + 5;
  // The label has 8 characters; a wider field could not be drawn.
  w = std::min(w, 8);
  // Keeps the decimals below the width so that the built format stays valid.
  d = std::min(d, w - 1);
  // I1 edits need single digits; w is at most 8 and d at most 7, so both fit.
  const std::string layout = layout_write("('(F',I1,'.',I1,')')", w, d);
  return fit(layout_write(layout, l), 8);
}

void draw_tick(float f, const Axis& a) {
  // A tick is 0.2 plot units long, drawn inward from both the bottom and the top edge (or the left
  // and right edge), and each is stroked as its own path.
  if (a.x) {
    PLTMOVE(f, 0.0f);
    PLTDRAW(f, 0.2f);
    PLTSTRK();
    PLTMOVE(f, 7.5f);
    PLTDRAW(f, 7.3f);
  } else {
    PLTMOVE(0.0f, f);
    PLTDRAW(0.2f, f);
    PLTSTRK();
    PLTMOVE(12.5f, f);
    PLTDRAW(12.3f, f);
  }
  PLTSTRK();
}

// Sets the padded window [wmin, wmax] of one axis and draws its ticks and labels.
void axis(float lo, float hi, const Axis& a, float& wmin, float& wmax) {
  wmin = lo;
  wmax = hi;
  // A range under a relative width of 1e-5 is widened by 1 on each side, so lo = hi = 5 gives
  // 4..6.
  if (std::fabs(lo - hi) / std::max(std::fabs(lo) + std::fabs(hi), 1.0e-7f) < 1.0e-5f) {
    wmin = lo - 1.0f;
    wmax = hi + 1.0f;
  }
  // Example for the x axis with 0..100: c = 4, so the window is -4..104 and s = 108.
  const float c = a.margin * (wmax - wmin);
  wmax += c;
  wmin -= c;
  const float s = std::fabs(wmax - wmin);
  // Continuing the example: e = round(2.03) = 2 and step = 10. 108/10 is below 12, so the step
  // stays 10. On the y axis with the same data the limit is 7, so the step doubles to 20.
  const int e = nearest(std::log10(s));
  float step = pow10i(e - 1);
  if (s / step >= a.limit) step *= 2.0f;
  if (s / step >= a.limit) step *= 2.5f;
  if (s / step >= a.limit) step *= 2.0f;
  // The first tick: trunc((-4 + 2.4)/10) = 0, so t0 = 0. Truncation falls short of a positive
  // start, hence the +1 when wmin >= 0.
  int k = trunc_int((wmin + 0.6f * c) / step);
  if (wmin >= 0) k += 1;
  const float t0 = static_cast<float>(k) * step;
  // The last tick: trunc((104 - 2.4)/10) = 10, so t1 = 100 and the example draws 11 ticks.
  const float t1 = wmax >= 0 ? static_cast<float>(trunc_int((wmax - 0.6f * c) / step)) * step
                             : -static_cast<float>(trunc_int(std::fabs(wmax - 0.3f * c) / step) + 1) * step;
  // One exponent is shared by all labels: the larger magnitude of the two end exponents, with the
  // sign of t1's exponent.
  int ex = t0 != 0 ? label_exponent(t0, a) : 0;
  if (t1 != 0) {
    const int at1 = label_exponent(t1, a);
    ex = std::max(std::abs(ex), std::abs(at1));
    if (at1 < 0) ex = -ex;
  }
  // Decimals enough to tell ticks apart at this exponent. In the example, ex = 0 and e = 2, so d =
  // 1 and the labels are 0.0 to 100.0.
  const int d = std::max(ex - e + 1, 1);

  SETPEN(1, 0, 1);
  if (ex != 0) {
    // A nonzero exponent is written once near the axis end as a multiplier. Every label is then
    // divided by 10^ex.
    const std::string text = fit(layout_write("(A,I3)", "X10E", ex), 8);
    if (a.x) {
      PLTTEXT(10.5f, -0.75f, TEXT_SIZE, 0.0f, text);
    } else {
      PLTTEXT(-0.5f, 5.5f, TEXT_SIZE, 90.0f, text);
    }
  }
  const int nt = std::clamp(nearest((t1 - t0) / step) + 1, 0, MAXTICKS);
  const float scale = pow10i(ex);
  for (int t = 0; t < nt; ++t) {
    const float v = t0 + static_cast<float>(t) * step;
    // Maps a tick value onto the frame: v = 0 in the example lands at 4 * 12.5 / 108 = 0.46.
    const float f = (v - wmin) * a.frame / s;
    SETPEN(1, 0, 1);
    draw_tick(f, a);
    const std::string label = tick_label(v / scale, d, a);
    if (a.x) {
      PLTTEXT(f - 0.35f, -0.35f, TEXT_SIZE, 0.0f, label);
    } else {
      PLTTEXT(-0.1f, f - 0.55f, TEXT_SIZE, 90.0f, label);
    }
  }
}

// ---- pattern plot helpers ----

int flag_of(const Array1<int>& flags, int i) { return flags.in_range(i) ? flags[i] : 0; }

// Index range of the points of xs[1..n] that a plot of xlo..xhi uses.
void index_range(const Array1<float>& xs, int n, bool desc, float xlo, float xhi, int& first, int& last) {
  // Without a match, first stays 1, and last stays n when no point is at or before xhi.
  first = 1;
  last = n;
  int below = 0, upto = 0;
  for (int i = 1; i <= n; ++i) {
    if (desc ? xs[i] > xhi : xs[i] < xlo) below = i;
    if (desc ? xs[i] >= xlo : xs[i] <= xhi) upto = i;
  }
  // Ascending data take up to two points left of the range (drawn on the frame edge).
  if (below > 0) first = desc ? std::min(below + 1, n) : std::max(below - 1, 1);
  if (upto > 0) last = upto;
}

struct Curve {
  // Points sit at 1..n, as the other arrays here do.
  Array1<float> x = Array1<float>(MAXBUF), y = Array1<float>(MAXBUF);
  int n = 0;
  // A point past a full buffer replaces the last one.
  void add(float px, float py) {
    if (n < MAXBUF) ++n;
    x[n] = px;
    y[n] = py;
  }
};

// True when a has reached b in the direction the data run: at or above for ascending, at or below
// for descending.
bool further(float a, float b, bool desc) { return desc ? a <= b : a >= b; }

// Thins xs/ys[first..last] to at most 2400 points, about evenly spaced in x.
Curve thin(const Array1<float>& xs, const Array1<float>& ys, int first, int last, bool desc,
           bool skip_excluded, const Array1<int>& flags) {
  Curve c;
  if (first > last) return c;
  // Points are kept on a grid of dx steps. With x from 0 to 23.99, dx = 0.01; after the point at
  // 0, the threshold becomes 0.01, so a point at 0.005 is dropped.
  const float dx = (xs[last] - xs[first]) / static_cast<float>(MAXBUF - 1);
  float threshold = xs[first];
  for (int i = first; i <= last; ++i) {
    // Excluded points are skipped before the threshold test, so they never move the threshold.
    if (skip_excluded && (flag_of(flags, i) & EXCLUDED)) continue;
    if (!further(xs[i], threshold, desc)) continue;
    c.add(xs[i], ys[i]);
    const float next = xs[first] + static_cast<float>(c.n) * dx;
    // A point beyond the next grid mark becomes the threshold itself, so sparse data keep every
    // point.
    threshold = further(xs[i], next, desc) ? xs[i] : next;
  }
  return c;
}

void draw_curve(const Curve& c, int mode) { PLTLINE(c.x, c.y, c.n, mode); }

void cursor_readout() {
  SETPEN(1, 0, 1);
  HCPAUSE();
  PLTTEXT(-0.5f, -1.25f, 0.15f, 0.0f, "Mouse (keyboard): Left(H) - Height, Right(W) - Location Both(X) - exit");
  HCRESUME();
  for (;;) {
    float xc = 0, yc = 0;
    std::string key;
    RDCURS(xc, yc, key);
    // The loop ends only on X. A device without a cursor answers X, so the readout cannot hang
    // there.
    if (key == "X") return;
    if (key != "W" && key != "H") continue;
    float xd = 0, yd = 0;
    CURSDAT(xc, yc, xd, yd);
    const float v = key == "W" ? xd : yd;
    const float mag = std::fabs(v);
    // W shows the data x and H the data y; magnitudes above 100000 or below 0.1 are written in
    // exponent form.
    const std::string text = layout_write(mag > 100000.0f || mag < 0.1f ? "(1PE11.4)" : "(F11.4)", v);
    if (key == "W") {
      // Near the top or right side of the frame the text is moved back 2 units so that it stays on
      // the plot.
      PLTTEXT(xc + 0.075f, yc > 6.0f ? yc - 2.0f : yc, 0.15f, 90.0f, text);
    } else {
      PLTTEXT(xc > 10.0f ? xc - 2.0f : xc, yc - 0.075f, 0.15f, 0.0f, text);
    }
    // Marks the cursor position with a plus of size 0.2.
    SETMARK(2, 0.2f);
    PLTMARK(xc, yc);
  }
}

}  // namespace

void PLTTITL(const PlotTitle& TITLE, std::string_view XLAB, std::string_view YLAB) {
  SETWIND(-1.0f, 13.0f, -1.7f, 8.3f);
  SETPEN(1, 0, 1);
  // Titles are cut to 66 characters and placed above the frame; the axis labels follow below and
  // to the left of it.
  PLTTEXT(-0.7f, 8.0f, TEXT_SIZE, 0.0f, fit(TITLE[0], 66));
  SETPEN(1, 0, 1);
  PLTTEXT(-0.7f, 7.6f, TEXT_SIZE, 0.0f, fit(TITLE[1], 66));
  SETXFRM(0.0f, 12.5f, 0.0f, 7.5f);
  PLTMOVE(0.0f, 0.0f);
  SETPEN(1, 0, 1);
  PLTDRAW(12.5f, 0.0f);
  PLTDRAW(12.5f, 7.5f);
  PLTDRAW(0.0f, 7.5f);
  PLTDRAW(0.0f, 0.0f);
  PLTSTRK();
  PLTTEXT(0.0f, -0.75f, TEXT_SIZE, 0.0f, XLAB);
  SETPEN(1, 0, 1);
  PLTTEXT(-0.5f, 0.0f, TEXT_SIZE, 90.0f, YLAB);
  SETPEN(1, 0, 1);
}

void PLTAXES(float XMIN, float XMAX, float YMIN, float YMAX) {
  // The padded windows go into PLTCOM, where PLTLINE maps data units onto the frame, so the axes
  // must be drawn before any curve.
  axis(XMIN, XMAX, X_AXIS, PLTCOM.WXMIN, PLTCOM.WXMAX);
  axis(YMIN, YMAX, Y_AXIS, PLTCOM.WYMIN, PLTCOM.WYMAX);
}

void ASKPRNG(float XMIN0, float XMAX0, std::string& SCALE, float& XLO, float& XHI, float YLO, float YHI,
             float& RYLO, float& RYHI) {
  SCALE = " ";
  for (;;) {
    // The default answer is the current X-min. A blank answer sets XHI = XLO, which callers take
    // as "no more plots". An answer starting with "/" keeps both limits and goes straight to the
    // scaling question.
    std::string answer = layout_write("(1P,E12.5)", XLO);
    ASKSTR("Give X-min and X-max for next plot| (default plot=\"0 0\" & <CR> for no plot)", 0, answer);
    if (is_blank(answer)) {
      XHI = XLO;
      return;
    }
    if (answer[0] == '/') break;
    const std::size_t blank = answer.find(' ');
    // Only the first word is read as X-min.
    const int nchar = static_cast<int>(blank == std::string::npos ? answer.size() : blank);
    int ipos = 1, ierr = 0;
    const float v = PRSREAL(answer, ipos, nchar, 0, XLO, ierr);
    if (ierr != 0) {
      unit_write(SCREEN, "(3A)", " *** Uninterpretable string ", answer, " - ERROR - ***");
      continue;
    }
    XLO = v;
    ASKREAL("Give X-max for new plot", 1, XHI);
    // "0 0" asks for the full range XMIN0..XMAX0.
    if (XLO == 0 && XHI == 0) {
      XLO = XMIN0;
      XHI = XMAX0;
      break;
    }
    if (XHI > XLO) break;
    say(" TMIN must be smaller than TMAX. Try again");
  }
  int mode = 1;
  for (;;) {
    std::string letter = " ";
    ASKSTR("Type of scaling desired (<?>,A,R,S)", mode, letter);
    UPSTRG(letter);
    if (letter == "A" || letter == "S") {
      SCALE = letter;
      return;
    }
    if (letter == "R") {
      RYLO = YLO;
      RYHI = YHI;
      int ymode = 1;
      for (;;) {
        ASKREAL("Enter new YMIN and YMAX", ymode, RYLO);
        ASKREAL("Enter new YMAX", 1, RYHI);
        if (RYHI > RYLO) break;
        say(" YMIN must be less than YMAX, try again");
        ymode = 0;
      }
      SCALE = letter;
      return;
    }
    say(" A = automatic, R = revise, S = same Y-axis scaling");
    mode = 0;
  }
}

void PLTPATT(int N, const Array1<float>& X, const Array1<float>& YOBS, float XMIN, float XMAX, int NCALC,
             const Array1<float>& XCALC, const Array1<float>& YCALC, int IFLAG, const PlotTitle& TITLE,
             std::string_view XLAB, std::string_view YLAB, int IPHMASK, const Array1<int>& IPFLG) {
  const int n = std::min({N, X.size(), YOBS.size()});
  if (n < 1) return;
  const int ncalc = std::clamp(std::abs(NCALC), 0, std::min(XCALC.size(), YCALC.size()));
  const bool difference = NCALC < 0 && ncalc > 0;
  const bool skip_excluded = (IPHMASK & EXCLUDED) != 0;
  int top_phase = 0;
  // The phase p's bit is 1 << (p + 1); IPHMASK = 12 sets phases 1 and 2, so top_phase = 2.
  for (int p = 1; p <= 9; ++p)
    if (IPHMASK & (1 << (p + 1))) top_phase = p;

  PlotRun& m = plot_run;
  float xlo = XMIN, xhi = XMAX;
  float ylo = m.ylo, yhi = m.yhi, rylo = m.ylo, ryhi = m.yhi;
  std::string scale = "A";
  if (IFLAG & 2) {
    ASKPRNG(XMIN, XMAX, scale, xlo, xhi, ylo, yhi, rylo, ryhi);
    if (xlo == xhi) return;
    // The first plot has no earlier scale of its own to repeat, so S is taken as A.
    if (scale == "S") scale = "A";
  }
  for (;;) {
    const bool desc = X[n] < X[1];
    // Without a usable range, the plot takes the full span of the observed data.
    if (xhi <= xlo) {
      xlo = std::min(X[1], X[n]);
      xhi = std::max(X[1], X[n]);
    }
    int i1 = 1, i2 = n, j1 = 1, j2 = ncalc;
    index_range(X, n, desc, xlo, xhi, i1, i2);
    index_range(XCALC, ncalc, desc, xlo, xhi, j1, j2);

    float diffy = m.diffy, ticky = m.ticky, step = m.tickstep;
    if (scale == "A") {
      ylo = yhi = YOBS[i1];
      float dmin = 0, dmax = 0;
      bool any_diff = false;
      for (int i = i1; i <= i2; ++i) {
        ylo = std::min(ylo, YOBS[i]);
        yhi = std::max(yhi, YOBS[i]);
        // Only calculated points that share an observed index and are positive widen the range or
        // give a difference.
        if (i > ncalc || !(YCALC[i] > 0)) continue;
        ylo = std::min(ylo, YCALC[i]);
        yhi = std::max(yhi, YCALC[i]);
        if (NCALC < 0) {
          const float d = YOBS[i] - YCALC[i];
          dmin = any_diff ? std::min(dmin, d) : d;
          dmax = any_diff ? std::max(dmax, d) : d;
          any_diff = true;
        }
      }
      // Example with ylo = 0, yhi = 400, top_phase = 2, dmin = -50 and dmax = 30. The step is 10,
      // ticky is -20 and ylo becomes -30. Then diffy = -60, so the difference curve spans
      // -110..-30, and ylo becomes -130.
      step = (yhi - ylo) / 40.0f;
      if (IPHMASK != 0) {
        ticky = ylo - static_cast<float>(top_phase) * step;
        ylo = ticky - step;
      }
      if (NCALC < 0) {
        diffy = ylo - dmax;
        ylo = ylo - dmax + dmin - 2.0f * step;
      }
      if (yhi <= ylo) yhi = ylo + 1.0f;
    } else if (scale == "R") {
      ylo = rylo;
      yhi = ryhi;
      if (yhi <= ylo) yhi = ylo + 1.0f;
      if (IPHMASK != 0) {
        ASKREAL("Enter location and spacing for reflection markers", 0, ticky);
        ASKREAL("Enter spacing for reflection markers", 1, step);
      }
      if (NCALC < 0) ASKREAL("Enter location for difference curve", 0, diffy);
    } else {
      ylo = m.ylo;
      yhi = m.yhi;
    }
    // S leaves the remembered scale untouched, so a run of S plots all repeat the last A or R
    // plot.
    if (scale != "S") {
      m.ylo = ylo;
      m.yhi = yhi;
      m.diffy = diffy;
      m.ticky = ticky;
      m.tickstep = step;
    }

    PLTOPN();
    PLTTITL(TITLE, XLAB, YLAB);
    PLTAXES(xlo, xhi, ylo, yhi);

    SETMARK((IFLAG & 4) ? 2 : 0, 0.1f);
    const Curve obs = thin(X, YOBS, i1, i2, desc, skip_excluded, IPFLG);
    if (obs.n >= 1) {
      SETPEN(1, 0, 2);
      // IFLAG bit 1 draws the observed data as a line and the calculated data as markers; without
      // it, the other way round.
      draw_curve(obs, (IFLAG & 1) ? 0 : -1);
    }
    if (ncalc > 0) {
      const Curve calc = thin(XCALC, YCALC, j1, j2, desc, skip_excluded, IPFLG);
      SETPEN(1, 0, 4);
      draw_curve(calc, (IFLAG & 1) ? -1 : 0);
    }
    if (difference && j1 <= j2) {
      Curve dc;
      const float dx = (XCALC[j2] - XCALC[j1]) / static_cast<float>(MAXBUF - 1);
      float threshold = XCALC[j1];
      // Differences pair XCALC and YCALC with YOBS at the same index, so only indices up to n take
      // part.
      for (int j = j1; j <= j2 && j <= n; ++j) {
        if (skip_excluded && (flag_of(IPFLG, j) & EXCLUDED)) continue;
        if (!further(XCALC[j], threshold, desc)) continue;
        // With phases in use, a point flagged with bit 2 is drawn on the zero line at diffy.
        const bool zero = IPHMASK != 0 && (flag_of(IPFLG, j) & 2);
        dc.add(XCALC[j], zero ? diffy : diffy + YOBS[j] - YCALC[j]);
        const float next = threshold + dx;
        threshold = further(XCALC[j], next, desc) ? XCALC[j] : next;
      }
      SETPEN(1, 0, 6);
      draw_curve(dc, 0);
      if (dc.n > 0) {
        Curve base;
        // The zero line of the difference curve runs from its first to its last point.
        base.add(dc.x[1], diffy);
        base.add(dc.x[dc.n], diffy);
        SETPEN(5, 0, 1);
        draw_curve(base, 0);
      }
    }
    if (IPHMASK != 0) {
      // Within a row, a mark closer than 1/2399 of the plotted span to the last one kept is
      // dropped.
      const float minsep = std::fabs((X[i2] - X[i1]) / static_cast<float>(MAXBUF - 1));
      for (int p = 1; p <= 9; ++p) {
        if (!(IPHMASK & (1 << (p + 1)))) continue;
        Curve row;
        // Row p sits p - 1 steps above ticky, in pen colour p.
        const float height = ticky + static_cast<float>(p - 1) * step;
        for (int i = i1; i <= i2; ++i) {
          if (!(flag_of(IPFLG, i) & (1 << (p + 1)))) continue;
          if (row.n > 0 && std::fabs(X[i] - row.x[row.n]) < minsep) continue;
          row.add(X[i], height);
        }
        if (row.n == 0) continue;
        SETPEN(1, 0, p);
        SETMARK(1, 0.1f);
        draw_curve(row, -1);
      }
    }
    // The readout comes before PLTCLS, which records the end of the page and may ask for a hard
    // copy.
    if (IFLAG & 8) cursor_readout();
    PLTCLS();

    // The y range just plotted becomes the default for an R answer.
    rylo = m.ylo;
    ryhi = m.yhi;
    ASKPRNG(XMIN, XMAX, scale, xlo, xhi, ylo, yhi, rylo, ryhi);
    if (xlo == xhi) return;
  }
}

void PLTHST(std::string_view HTYP, const Array1<float>& X, const Array1<float>& Y, int N, const PlotTitle& TITLE) {
  int n = std::min({N, X.size(), Y.size()});
  if (n > PLTHST_MAXPTS) {
    unit_write(SCREEN, "(A,I8,A,I6,A)", " *** The histogram has", n, " points; only the first", PLTHST_MAXPTS,
               " are plotted");
    n = PLTHST_MAXPTS;
  }
  if (n < 1) return;
  // By the third character of the type; another type plots x as it is, without axis titles.
  struct Units {
    char type;
    float divisor;
    const char* xlab;
    const char* ylab;
  };
  static constexpr Units UNITS[] = {{'T', 1000.0f, "TOF, msec", "Counts/Microsec."},
                                    {'C', 100.0f, "2-Theta, deg", "Intensity"},
                                    {'E', 1.0f, "Energy, keV", "Intensity"}};
  Units u{' ', 1.0f, "", ""};
  for (const Units& k : UNITS)
    if (cols(HTYP, 3, 3)[0] == k.type) u = k;
  Array1<float> x(PLTHST_MAXPTS);
  // x is divided by the unit's divisor: 1000 for T, 100 for C and 1 otherwise.
  for (int i = 1; i <= n; ++i) x[i] = X[i] / u.divisor;
  std::string answer = "N";
  ASKSTR("Do you want to set plot ranges for the first plot (Y/<N>)?", 1, answer);
  UPSTRG(answer);
  // 11 is bits 1, 2 and 8: a line, the range question before the first plot, and the cursor
  // readout. 9 skips the question.
  const int iflag = answer[0] == 'Y' ? 11 : 9;
  // No calculated curve and no phase mask, so only the histogram itself is plotted over its full x
  // span.
  PLTPATT(n, x, Y, x[1], x[n], 0, Array1<float>(), Array1<float>(), iflag, TITLE, fit(u.xlab, 20), fit(u.ylab, 20), 0,
          Array1<int>());
}

}  // namespace vorn
