// The simulated pattern of a dummy histogram: its range and steps, the binning records, the
// boundary excluded regions and the minimum d-spacing. A step, a resolution or a range that
// cannot give a pattern is refused, so a point count is never computed from one.
#include <algorithm>
#include <string>

#include "editors/common/ask_field.h"
#include "editors/histogram/hstmnu_internal.h"
#include "editors/histogram/setdmin.h"
#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/datafiles/binning.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"
#include "lib/numeric/numeric.h"

namespace vorn::hstmnu {
namespace {

void say(std::string_view text) { unit_write(6, "(A)", text); }

void too_many() { say(" *** ERROR - Too many channels    requested ***"); }

struct Pattern {
  int n = 0;          // points
  float dmin = 0.0f;  // minimum d-spacing of the range
};

template <class... A>
void write(int iexp, const Editor& ed, std::string_view field, std::string_view layout, const A&... a) {
  write_fields(iexp, HSTKEY(ed.ihst) + std::string(field), layout, a...);
}

void write_regions(int iexp, const Editor& ed, float below, float above) {
  write(iexp, ed, "EXC  1", "(2F10.3)", 0.0f, below);
  write(iexp, ed, "EXC  2", "(2F10.3)", above, 1000.0f);
}

// The step goes into " DUMMY" times SCALE and into the boundary regions below START and above
// END (as they will be once limited).
void ask_step(std::string_view prompt, float start, float end, float scale, float& step) {
  ask_real_until(prompt, 1, step,
                 [&](float s) { return layout_fits("(3F10.3)", s * scale, start - s, end + s); });
}

// Points of a constant step from start to end; 0 when the step is unusable or the pattern
// would not fit the work arrays.
int constant_points(float start, float end, float step) {
  if (!(step > 0.0f)) {
    say(" *** ERROR - The step size must be greater than zero ***");
    return 0;
  }
  const float points = (end - start) / step + 1.0f;
  if (!(points < static_cast<float>(MAXCHAN + 1))) {
    too_many();
    return 0;
  }
  return static_cast<int>(points);
}

float ratio(float num, float den) { return den == 0.0f ? 0.0f : num / den; }

// Constant wavelength (angles in degrees) and energy dispersive (keV).
Pattern angle_or_energy(int iexp, const Editor& ed) {
  const bool cw = type_of(ed) == 'C';
  say(" Constant step size powder pattern will be simulated");
  const float lo = cw ? 0.5f : 1.0f, hi = cw ? 160.0f : 200.0f;
  float start = 10.0f, end = 140.0f, step = 0.02f;
  int n = 0;
  for (;;) {
    if (cw) {
      ASKRLIM("Enter starting 2-theta(>=0.5), ending 2-theta(<=160) and stepsize in degrees", 0, lo, hi, 0, start);
      ASKRLIM("Enter ending 2-theta(<=160) and stepsize in degrees", 1, lo, hi, 0, end);
      ask_step("Enter stepsize in degrees", std::max(start, lo), std::min(end, hi), 100.0f, step);
    } else {
      ASKRLIM("Enter starting energy(>=1), ending energy(<=200) and stepsize in keV", 0, lo, hi, 0, start);
      ASKRLIM("Enter ending energy(<200) and stepsize in keV", 1, lo, hi, 0, end);
      ask_step("Enter stepsize in keV", std::max(start, lo), std::min(end, hi), 1.0f, step);
    }
    start = std::max(start, lo);
    end = std::min(end, hi);
    if (end <= start) continue;
    n = constant_points(start, end, step);
    if (n > 0) break;
  }
  end = start + static_cast<float>(n - 1) * step;
  const float scale = cw ? 100.0f : 1.0f;
  write(iexp, ed, " DUMMY", "(I10,2X,A,3X,2F10.3)", n, "CONST", start * scale, step * scale);
  write_regions(iexp, ed, start - step, end + step);
  Pattern p{n, 0.0f};
  if (cw)
    p.dmin = ratio(ed.icons[0], 2.0f * SINDEG((end - ed.icons[2] * 0.01f) / 2.0f));
  else
    p.dmin = ratio(12.398f, 2.0f * end * SINDEG(ed.icons[0] / 2.0f));
  return p;
}

// The resolution of logarithmic steps, held by " DUMMY" in ten columns.
void ask_resolution(int mode, float& res) {
  for (;;) {
    ask_real_for_field("Enter resolution (delta-t/t, default=0.0005)", mode, "(F10.6)", res);
    if (res > 0.0f) return;
    say(" *** ERROR - The resolution must be greater than zero ***");
    res = 0.0005f;
    mode = 0;
  }
}

// Logarithmic steps: the range, after the resolution; a resolution that leaves no channel in
// the range is asked again.
int log_steps(float tmin, float tmax, const std::string& smin, const std::string& smax, float& start, float& end,
              float& res) {
  say(" Lograthmic step size time-of-flight pattern will be simulated");
  res = 0.0005f;
  ask_resolution(1, res);
  start = tmin;
  end = tmax;
  for (;;) {
    ASKRLIM("Enter starting TOF(>=" + smin + ") and ending TOF(<=" + smax + ") in milliseconds", 0, tmin, tmax, 0,
            start);
    ASKRLIM("Enter ending TOF(<=" + smax + ") " + " in milliseconds", 1, tmin, tmax, 0, end);
    start = std::max(start, tmin);
    end = std::min(end, tmax);
    if (end <= start) continue;  // no channels between them
    Array1<float> coef(4, 0.0f);
    coef[1] = start * 1000.0f;
    coef[2] = end * 1000.0f;
    coef[3] = res;
    int ierr = 0, n = 0, iout = 0;
    float step = 0.0f, pos0 = 0.0f;
    SETBIN("SLOG", coef, 0, ierr);
    if (ierr != 0) continue;
    FNDCHAN(typed_position(end, 1000.0f), n, step, pos0, iout);
    // A channel number too large for an integer is reported by the search as outside.
    if (iout != 0 || n > MAXCHAN) {
      too_many();
      continue;
    }
    if (n < 1) {
      say(" *** ERROR - The resolution leaves no channel in this range ***");
      ask_resolution(0, res);
      continue;
    }
    return n;
  }
}

int constant_steps(float tmin, float tmax, const std::string& smin, const std::string& smax, float& start,
                   float& end, float& step) {
  say(" Constant step size time-of-flight pattern will be simulated");
  start = tmin;
  end = tmax;
  step = (tmax - tmin) / 5000.0f;
  for (;;) {
    ASKRLIM("Enter starting TOF(>=" + smin + "), ending TOF(<=" + smax + ") and stepsize" + " in milliseconds", 0,
            tmin, tmax, 0, start);
    ASKRLIM("Enter ending TOF(<=" + smax + ") and" + " stepsize in milliseconds", 1, tmin, tmax, 0, end);
    ask_step("Enter stepsize in milliseconds", std::max(start, tmin), std::min(end, tmax), 1000.0f, step);
    start = std::max(start, tmin);
    end = std::min(end, tmax);
    if (end <= start) continue;
    const int n = constant_points(start, end, step);
    if (n < 1) continue;
    end = start + static_cast<float>(n - 1) * step;
    Array1<float> coef(4, 0.0f);
    coef[1] = start * 1000.0f;
    coef[2] = step * 1000.0f;
    int ierr = 0;
    SETBIN("CONST", coef, n, ierr);
    if (ierr == 0) return n;
  }
}

bool time_of_flight(int iexp, const Editor& ed, Pattern& p) {
  float tmin = 0.0f, tmax = 0.0f;
  std::string ityp;
  read_exact(iexp, HSTKEY(ed.ihst) + "I ITYP", ityp);
  layout_read("(5X,2F10.0)", ityp, tmin, tmax);
  const float difc = ed.icons[0], zero = ed.icons[2];
  // Without a range or DIFC there is nothing to ask: every answer would be refused.
  if (!(tmax > tmin) || difc == 0.0f) {
    unit_write(6, "(A,2F10.3,A,F10.2)", " *** ERROR - No time-of-flight range to simulate: TMIN, TMAX =", tmin,
               tmax, " DIFC =", difc);
    return false;
  }
  unit_write(6, "(2(A,F6.2))", " Available d-spacing range is ", tmin * 1000.0f / difc, "- ",
             tmax * 1000.0f / difc);
  const std::string smin = layout_write("(F6.2)", tmin), smax = layout_write("(F6.2)", tmax);
  std::string answer(1, ' ');
  ASKSTR("Do you want constant size steps or lograthmic size steps (<C>/L)?", 0, answer);
  UPSTRG(answer);
  float start = 0.0f, end = 0.0f;
  if (answer == "L") {
    float res = 0.0f;
    p.n = log_steps(tmin, tmax, smin, smax, start, end, res);
    write(iexp, ed, " DUMMY", "(I10,2X,A,4X,2F10.2,F10.6)", p.n, "SLOG", start * 1000.0f, end * 1000.0f, res);
    write_regions(iexp, ed, start - res * start, end + res * end);
  } else {
    float step = 0.0f;
    p.n = constant_steps(tmin, tmax, smin, smax, start, end, step);
    write(iexp, ed, " DUMMY", "(I10,2X,A,3X,2F10.3)", p.n, "CONST", start * 1000.0f, step * 1000.0f);
    write_regions(iexp, ed, start - step, end + step);
  }
  p.dmin = (start * 1000.0f - zero) / difc;
  return true;
}

}  // namespace

void simulate_range(int iexp, Editor& ed) {
  Pattern p;
  bool simulated = true;
  if (type_of(ed) == 'T')
    simulated = time_of_flight(iexp, ed, p);
  else if (type_of(ed) == 'C' || type_of(ed) == 'E')
    p = angle_or_energy(iexp, ed);
  else
    simulated = false;
  if (simulated) {
    write(iexp, ed, " NREF ", "(I5,F10.4,A)", 0, p.dmin, "    N");
    SETDMIN(" ", iexp, ed.ihst, ed.htype);
  }
  // Without a pattern the histogram still gets its channel record, with no points, so that
  // the listing that follows finds it.
  ed.chans.fill(0);
  ed.chans[2] = 1;
  ed.chans[4] = ed.bank;
  ed.chans[5] = p.n;
  write(iexp, ed, " CHANS", "(5I10)", 0, 1, 0, ed.bank, p.n);
}

}  // namespace vorn::hstmnu
