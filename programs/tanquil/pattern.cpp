// Pattern preparation. The arithmetic is single precision in the order the formulas are
// written, so tables and plots agree with the same data elsewhere in the suite.
#include "programs/tanquil/pattern.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "lib/base/layout.h"
#include "lib/base/os.h"
#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "lib/numeric/numeric.h"

namespace vorn {
namespace {

// Keeps I0 finite whatever the coefficients.
float guarded_exp(float a) {
  if (a < -35.0f) return 0.0f;
  if (a < 3.0f) return std::exp(a);
  return 20.0f;
}

float power(float t, int n) {
  float p = t;
  for (int k = 2; k <= n; ++k) p = p * t;
  return p;
}

// 0 when the denominator is zero or not a number: the point then has no usable value.
float quotient(float num, float den) {
  if (den == 0.0f || std::isnan(den)) return 0.0f;
  return num / den;
}

// sum over k = first..last of A(k + shift) P(k-1)(x), Chebyshev polynomials of the first kind.
float chebyshev_sum(const SpectrumCoefs& A, float x, int first, int last, int shift) {
  float p0 = 1.0f, p1 = x, s = 0.0f;
  for (int k = 1; k <= last; ++k) {
    float p = p0;
    if (k == 2) p = p1;
    if (k >= 3) {
      p = 2.0f * x * p1 - p0;
      p0 = p1;
      p1 = p;
    }
    if (k >= first) s = s + A[k + shift] * p;
  }
  return s;
}

// The terms j = 2..5 of types 1 and 2; a term with a zero amplitude is skipped.
float power_terms(const SpectrumCoefs& A, float t) {
  float s = 0.0f;
  for (int j = 2; j <= 5; ++j)
    if (A[2 * j] != 0.0f) s = s + A[2 * j] * guarded_exp(-A[2 * j + 1] * power(t, j));
  return s;
}

// A2 E(-A3 / T^2) / T^5; false where T^2 or T^5 is zero.
bool maxwellian(const SpectrumCoefs& A, float t, float& term) {
  const float t2 = power(t, 2), t5 = power(t, 5);
  if (t2 == 0.0f || t5 == 0.0f) return false;
  term = A[2] * guarded_exp(-A[3] / t2) / t5;
  return true;
}

std::size_t at(int i) { return static_cast<std::size_t>(i - 1); }

// N limited to 0..the smallest of the arrays' sizes.
int count_of(int n, std::initializer_list<std::size_t> sizes) {
  return static_cast<int>(std::clamp<long long>(n, 0, static_cast<long long>(std::min(sizes))));
}

// Rows of a table written through one layout a block at a time, which costs the layout's set-up
// once a block instead of once a row; a failed write stays on the unit until its close.
class Rows {
 public:
  Rows(int unit, std::string_view layout) : unit_(unit), layout_(layout) {}
  ~Rows() { flush(); }
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;
  template <class... A>
  void add(const A&... a) {
    (values_.add(a), ...);
    if (++rows_ == BLOCK) flush();
  }

 private:
  static constexpr int BLOCK = 256;
  void flush() {
    if (rows_ > 0) unit_write_list(unit_, layout_, values_);
    values_ = OutList();
    rows_ = 0;
  }
  int unit_;
  std::string_view layout_;
  OutList values_;
  int rows_ = 0;
};

}  // namespace

float CALCINCS(int ITYP, float T, const SpectrumCoefs& A) {
  float term = 0.0f;
  switch (ITYP) {
    case 0: return 1.0f;
    case 1: return A[1] + A[2] * guarded_exp(-A[3] * T) + power_terms(A, T);
    case 2:
      if (!maxwellian(A, T, term)) return 0.0f;
      return A[1] + term + power_terms(A, T);
    case 3:
      if (T == 0.0f) return 0.0f;
      return chebyshev_sum(A, 2.0f / T - 1.0f, 1, 12, 0);
    case 4:
      if (!maxwellian(A, T, term)) return 0.0f;
      return A[1] + term + chebyshev_sum(A, 2.0f / T - 1.0f, 2, 10, 2);
    case 5: return chebyshev_sum(A, T / 10.0f, 1, 12, 0);
    case 6: {
      float s = A[1];
      for (int k = 2; k <= 12; ++k) s = s + A[k] * COSDEG(static_cast<float>(k - 1) * T);
      return s;
    }
    default: return A[1];
  }
}

void CALCINCW(int ITYP, const SpectrumCoefs& A, float TMIN, float TMAX, int N, std::span<const float> X,
              std::span<float> WINC) {
  const int n = count_of(N, {X.size(), WINC.size()});
  for (int i = 1; i <= n; ++i) {
    const float x = X[at(i)];
    float w = 0.0f;
    if (TMIN <= x && x <= TMAX) {
      const float i0 = CALCINCS(ITYP, x, A);
      if (i0 > 0.0f) w = 1.0f / i0;
    }
    WINC[at(i)] = w;
  }
}

void CNVPAT(std::string_view HTYPE, int IDSP, int NOINC, float DIFC, float DIFA, float ZERO, float WAVE, int N,
            std::span<const float> X, std::span<const float> Y, std::span<const float> WINC, std::span<float> XOUT,
            std::span<float> YOUT, float& XMIN, float& XMAX) {
  const char kind = cols(HTYPE, 3, 3)[0];
  const int n = count_of(N, {X.size(), Y.size(), WINC.size(), XOUT.size(), YOUT.size()});
  for (int i = 1; i <= n; ++i) {
    const float x = X[at(i)];
    float out = x;
    if (IDSP == 1) {
      if (kind == 'T') {
        const float d = x - ZERO;
        out = DIFA == 0.0f ? quotient(d, DIFC)
                           : quotient(2.0f * d, DIFC + std::sqrt(DIFC * DIFC + 4.0f * DIFA * d));
      } else if (kind == 'C') {
        out = quotient(WAVE, 2.0f * SINDEG((x - ZERO) / 2.0f));
      } else if (kind == 'E') {
        out = quotient(12.398f, 2.0f * x * SINDEG(WAVE / 2.0f));
      }
    }
    XOUT[at(i)] = out;
    const float w = WINC[at(i)];
    YOUT[at(i)] = w > 0.0f ? (NOINC == 1 ? Y[at(i)] : w * Y[at(i)]) : 0.0f;
  }
  XMIN = n > 0 ? XOUT[at(1)] : 0.0f;
  XMAX = n > 0 ? XOUT[at(n)] : 0.0f;
  if (IDSP == 1 && (kind == 'C' || kind == 'E')) std::swap(XMIN, XMAX);
}

void CMPRPAT(std::string_view HTYPE, int N, std::span<const float> Y, std::span<const float> X, int& M,
             std::span<float> YC, std::span<float> XC) {
  const bool tof = cols(HTYPE, 3, 3) == "T";
  const int n = count_of(N, {X.size(), Y.size()});
  const int cap = count_of(M, {YC.size(), XC.size()});
  int g = 1, made = 0;
  if (cap > 0) g = std::max((n - 1) / cap + 1, 1);
  if (cap > 0 && !tof) {
    // Angles and energies are where the points were measured: a group stands at its points' mean
    // position, and a shorter last group keeps the last point.
    for (int j = 1; j <= cap && static_cast<long long>(j - 1) * g + 1 <= n; ++j) {
      const int p = (j - 1) * g + 1, last = std::min(p + g - 1, n);
      float sx = 0.0f, sy = 0.0f;
      for (int i = p; i <= last; ++i) {
        sx = sx + X[at(i)];
        sy = sy + Y[at(i)];
      }
      const float count = static_cast<float>(last - p + 1);
      XC[at(j)] = sx / count;
      YC[at(j)] = sy / count;
      made = j;
    }
  } else if (cap > 0) {
    // A time channel spans the step to the point after it, so the last point is never a group's own.
    for (int j = 1; j <= cap && static_cast<long long>(j) * g <= n - 1; ++j) {
      const int p = (j - 1) * g + 1;
      float s = 0.0f, sy = 0.0f, sw = 0.0f;
      for (int i = p; i <= p + g - 1; ++i) {
        const float step = X[at(i + 1)] - X[at(i)];
        s = s + step;
        sy = sy + Y[at(i)];
        sw = sw + Y[at(i)] * std::fabs(step);
      }
      XC[at(j)] = X[at(p)] + s / 2.0f;
      // Points of no width have no width to weigh by: their plain mean stands.
      YC[at(j)] = s != 0.0f ? sw / std::fabs(s) : sy / static_cast<float>(g);
      made = j;
    }
  }
  M = made;
  unit_write(6, "(A,I5,A,I2,A)", " Data compressed to ", M, " channels by grouping ", g, " together");
}

void WRPATTXT(std::string_view HTYPE, std::string_view WHAT, int N, std::span<const float> X,
              std::span<const float> Y, std::span<const float> WINC, std::span<const ReadFile> KEPT) {
  static std::string name(255, ' ');  // the name of the previous table of the run
  const std::string prompt = fit("Enter file name for text output of current " + std::string(WHAT) + " data", 52);
  int unit = 0;
  for (;;) {
    const std::string previous = name;
    ASKSTR(prompt, 0, name);
    const std::string path = trim_right(trim_left(name));
    if (path.empty()) {
      unit_write_line(6, " A file name is needed");
      name = previous;  // a blank answer does not lose the default
      continue;
    }
    if (said_read_file(path, KEPT)) continue;
    unit = 0;
    FNDUNIT(unit);
    if (unit_open(unit, path, FileStatus::Unknown, Access::Sequential) == IO_OK) break;
    std::string failed;
    int err = 0;
    const std::string reason = unit_last_failure(unit, failed, err) ? ": " + os_reason(err) : "";
    unit_write_line(6, " *** The file " + path + " cannot be opened" + reason + " ***");
  }
  const char kind = cols(HTYPE, 3, 3)[0];
  int n = count_of(N, {X.size(), Y.size(), WINC.size()});
  if (kind == 'T') {
    unit_write(unit, "(4A16)", "TOF,ms   ", "YO,counts   ", "YI,counts   ", "CHWDT,ns   ");
    // Channels past the end of a short time map have no time (position 0, as the reader leaves
    // them): the table stops at the last channel the map places, which has no width either.
    int placed = 0;
    while (placed < n && X[at(placed + 1)] > 0.0f) ++placed;
    if (placed > 0 && placed < n) {
      unit_write(6, "(A,I6,A)", " The last", n - placed, " points lie beyond the time map and are not written");
      n = placed;
    }
    // Rows go to the layout many at a time: it starts a record again for each row's values.
    Rows rows(unit, "(3E16.8,I12)");
    for (int i = 1; i <= n - 1; ++i) {
      const float dt = (X[at(i + 1)] - X[at(i)]) * 1000.0f;
      const float w = WINC[at(i)];
      if (!(w > 0.0f)) continue;
      // Too wide for I12 (or no number): the field shows asterisks.
      const float ns = 1000.0f * dt;
      const long long width = std::isfinite(ns) && std::fabs(ns) < 1.0e12f ? std::llround(ns) : 1000000000000LL;
      rows.add(X[at(i)], Y[at(i)] * dt, dt / w, width);
    }
  } else {
    // Energy-dispersive data get the same two columns, in keV.
    unit_write(unit, "(2A16)", kind == 'E' ? "ENERGY,keV   " : "2-THETA,deg   ", "YO,counts   ");
    Rows rows(unit, "(2E16.8)");
    for (int i = 1; i <= n; ++i) rows.add(X[at(i)], Y[at(i)]);
  }
  // A write that failed anywhere in the table is reported here.
  if (int rc = unit_close(unit); rc != IO_OK) STPIOERR(rc, unit);
}

}  // namespace vorn
