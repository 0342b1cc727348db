// Channel <-> position for every binning type. Coefficients come from raw-file headers, so
// every division and every float-to-integer conversion is guarded: a value that cannot be
// placed gives IOUT = 1 instead of a division by zero or an undefined conversion.
#include "lib/datafiles/binning.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/numeric/numeric.h"

namespace vorn {

RawBin RAWBIN;

namespace {

const float PI = 4.0f * std::atan(1.0f);

// Truncation towards zero; false when the value has no 32-bit integer.
bool trunc_int(float v, int& out) {
  if (!(v > -2147483649.0f && v < 2147483648.0f)) return false;
  out = static_cast<int>(v);
  return true;
}

// Rounding with halves away from zero.
bool round_int(float v, int& out) { return trunc_int(std::round(v), out); }

bool fits_int(long long v) { return v >= INT_MIN && v <= INT_MAX; }

float b(int k) { return RAWBIN.BCOEF[k]; }
int tchan(int k) { return RAWBIN.TMAP[k][0]; }
int tcount(int k) { return RAWBIN.TMAP[k][1]; }
int tstep(int k) { return RAWBIN.TMAP[k][2]; }

void set_triplet(int k, int chan, int count, int step) {
  RAWBIN.TMAP[k][0] = chan;
  RAWBIN.TMAP[k][1] = count;
  RAWBIN.TMAP[k][2] = step;
}

bool is_table_type(const std::string& t) { return t == "CONS" || t == "LOG6" || t == "TIME"; }

float conq_width(float S) {
  return 36000.0f * b(2) * b(3) / (4.0f * PI * PI * std::sqrt(1.0f - S * S));
}

// The derivative of the position 200 asin(B3 / 2D) with D = B1 - (I-1) B2 over I.
float cond_width(float S, float D) {
  return 36000.0f * b(2) * S / (PI * D * std::sqrt(1.0f - S * S));
}

float lpsd_width(int I) {
  float A = PI * b(3) * (static_cast<float>(I) - b(2)) / 18000.0f;
  return b(3) / (1.0f + A * A);
}

float eds_width(int I) {
  float x = static_cast<float>(I);
  return b(2) + b(3) * (2.0f * x + 1.0f) + b(4) * (3.0f * x * x + 3.0f * x + 1.0f);
}

void report_range(std::string_view type) {
  unit_write_line(6, " *** Binning coefficients of " + std::string(type) +
                         " are too large for its table  ***");
}

// Counting in clock units of 0.1 microsecond; kept exactly as the clock's table is defined.
void build_log6(int NCHAN, int& IERR) {
  long long N;
  if (b(2) == 102.4f) {
    N = 1024;
  } else if (b(2) == 409.6f) {
    N = 4096;
  } else {
    unit_write(6, "(A,1PE9.2,A)", "  ***  Unrecognized lograthimic factor for Model 6 clock: ", b(2), "  ***");
    IERR = 1;
    return;
  }
  int t0;
  if (!trunc_int(b(1) * 10.0f, t0)) {
    report_range("LOG6");
    IERR = 1;
    return;
  }
  long long T = t0;
  long long S = T / N + 1;
  long long C = S;
  int n = 0;
  auto append = [&]() {
    if (n == MAXTMAP) {
      unit_write_line(6, " *** The time map table is full (1024 ranges)  ***");
      IERR = 1;
      return false;
    }
    if (!fits_int(C) || !fits_int(T) || !fits_int(S)) {
      report_range("LOG6");
      IERR = 1;
      return false;
    }
    ++n;
    set_triplet(n, static_cast<int>(C), static_cast<int>(T), static_cast<int>(S));
    return true;
  };
  append();
  bool started = false;
  while (IERR == 0 && C <= NCHAN) {
    T = T + S;
    long long S2 = T / N + 1;
    C = C + 1;
    if (S2 > C) {
      C = C + 1;
      S = C;
      if (!append()) break;
      started = true;
    } else {
      started = false;
    }
  }
  if (IERR == 0 && !started) append();
  RAWBIN.NTMAP = n;
}

// Range K of a table: the last triplet whose first channel is not above I.
int table_range(int I) {
  int k = RAWBIN.NTMAP;
  while (k > 1 && tchan(k) > I) --k;
  return k;
}

}  // namespace

void SETBIN(std::string_view BINTYP, const Array1<float>& BCOEF, int NCHAN, int& IERR) {
  IERR = 0;
  RAWBIN.BINTYP = fit(BINTYP, 4);
  for (int k = 1; k <= 4; ++k) RAWBIN.BCOEF[k] = BCOEF[k];
  RAWBIN.CLKW = 100.0f;
  RAWBIN.TMAP.fill(RawBin::Triplet());
  RAWBIN.NTMAP = 0;
  const std::string& t = RAWBIN.BINTYP;
  if (t == "CONS") {
    RAWBIN.CLKW = 0.1f;
    int c1, c2, step;
    long long last = static_cast<long long>(NCHAN) + 1;
    if (!fits_int(last) || !trunc_int(b(1) * 10000.0f, c1) || !trunc_int(b(2) * 10000.0f, step) ||
        !trunc_int((b(1) + static_cast<float>(last) * b(2)) * 10000.0f, c2)) {
      report_range("CONS");
      IERR = 1;
      return;
    }
    set_triplet(1, 1, c1, step);
    set_triplet(2, static_cast<int>(last), c2, step);
    RAWBIN.NTMAP = 2;
  } else if (t == "SLOG") {
    RAWBIN.NTMAP = 0;
  } else if (t == "LOG6") {
    build_log6(NCHAN, IERR);
  } else if (t == "RALF" || t == "LPSD" || t == "EDS " || t == "CONQ" || t == "COND") {
    // positions are computed from the coefficients on demand
  } else {
    unit_write_line(6, " *** Unrecognized binning scheme: " + t + "  ***");
  }
}

void CHANPOS(int I, float& POS, float& STEP, int& IOUT) {
  IOUT = 0;
  const std::string& t = RAWBIN.BINTYP;
  if (t == "RALF") {
    IOUT = 1;
  } else if (t == "SLOG") {
    float T = b(1) * std::exp(static_cast<float>(I) * b(3));
    float W = b(3) * T;
    POS = T - W / 2.0f;
    STEP = W;
    if (POS > b(2)) IOUT = 1;
  } else if (t == "CONQ" || t == "COND") {
    float S = 2.0f;  // outside unless set below
    float D = 0.0f;
    if (t == "CONQ") {
      float Q = b(1) + static_cast<float>(I - 1) * b(2);
      S = Q * b(3) / (4.0f * PI);
    } else {
      D = b(1) - static_cast<float>(I - 1) * b(2);
      if (D != 0.0f) S = b(3) / (2.0f * D);
    }
    // -1 < S as well: a sine below -1 has no angle and its width would be NaN
    if (S < 1.0f && S > -1.0f) {
      POS = 200.0f * ASNDEG(S);
      STEP = t == "CONQ" ? conq_width(S) : cond_width(S, D);
    } else {
      POS = 17000.0f;
      STEP = 1.0f;
      IOUT = 1;
    }
  } else if (t == "LPSD") {
    float A = PI * b(3) * (static_cast<float>(I) - b(2)) / 18000.0f;
    POS = b(1) + 100.0f * ATNDEG(A);
    STEP = lpsd_width(I);
  } else if (t == "EDS ") {
    float x = static_cast<float>(I);
    POS = b(1) + b(2) * x + b(3) * x * x + b(4) * x * x * x;
    STEP = eds_width(I);
  } else if (is_table_type(t)) {
    POS = 0.0f;
    int n = RAWBIN.NTMAP;
    if (n < 1 || I < tchan(1) || I > tchan(n)) {
      IOUT = 1;
      return;
    }
    int k = table_range(I);
    // The closing triplet of a time map (step 0) starts past the map's end.
    if (k == n && tstep(k) == 0) {
      IOUT = 1;
      return;
    }
    float F = 1000.0f / RAWBIN.CLKW;
    long long count = tcount(k) + static_cast<long long>(I - tchan(k)) * tstep(k);
    POS = static_cast<float>(count) / F;
    STEP = static_cast<float>(tstep(k)) / F;
  } else {
    IOUT = 1;
  }
}

double typed_position(float X, float SCALE) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, X);
  return std::strtod(std::string(text, r.ptr).c_str(), nullptr) * static_cast<double>(SCALE);
}

void FNDCHAN(double POSD, int& ICHAN, float& STEP, float& POS0, int& IOUT) {
  IOUT = 0;
  // Only the table types need the position beyond single precision.
  const float POS = static_cast<float>(POSD);
  const std::string& t = RAWBIN.BINTYP;
  auto outside = [&](int ichan) {
    IOUT = 1;
    ICHAN = ichan;
  };
  if (t == "RALF") {
    STEP = 1.0f;
    int N, b1, b3;
    if (!round_int(POS * 32.0f, N) || !trunc_int(b(1), b1) || !trunc_int(b(3), b3)) return outside(0);
    if (N < b1) return outside(0);
    if (b(2) == 0.0f) return outside(0);
    if (N <= b3) {
      if (!trunc_int((static_cast<float>(N) - b(1)) / b(2) + 1.0f, ICHAN)) return outside(0);
      POS0 = (b(1) + static_cast<float>(ICHAN - 1) * b(2)) / 32.0f;
    } else {
      int nlog, nlin;
      if (b(3) <= 0.0f || b(4) == 0.0f) return outside(0);
      if (!round_int(std::log(static_cast<float>(N) / b(3)) / b(4), nlog) ||
          !trunc_int((b(3) - b(1)) / b(2), nlin) || !fits_int(static_cast<long long>(nlog) + nlin - 1))
        return outside(0);
      ICHAN = nlog + nlin - 1;
      POS0 = POS;
    }
  } else if (t == "LPSD") {
    if (b(3) == 0.0f) return outside(0);
    float a = 18000.0f * TANDEG((POS - b(1)) / 100.0f);
    if (!trunc_int(b(2) + a / (PI * b(3)), ICHAN)) return outside(0);
    STEP = lpsd_width(ICHAN);
  } else if (t == "CONQ") {
    float S = SINDEG(POS / 200.0f);
    if (b(3) == 0.0f || b(2) == 0.0f) return outside(0);
    float Q = 4.0f * PI * S / b(3);
    if (!trunc_int((Q - b(1)) / b(2) + 1.0f, ICHAN)) return outside(0);
    if (S >= 1.0f || S <= -1.0f) {
      STEP = 1.0f;
      IOUT = 1;
    } else {
      STEP = conq_width(S);
    }
  } else if (t == "COND") {
    float S = SINDEG(POS / 200.0f);
    if (S == 0.0f || b(3) == 0.0f || b(2) == 0.0f) return outside(0);
    float D = b(3) / (2.0f * S);
    if (!trunc_int((b(1) - D) / b(2) + 1.0f, ICHAN)) return outside(0);
    if (S >= 1.0f || S <= -1.0f) {
      STEP = 1.0f;
      IOUT = 1;
    } else {
      STEP = cond_width(S, D);
    }
  } else if (t == "EDS ") {
    if (b(2) == 0.0f) return outside(0);
    int K = 0;
    if (!trunc_int((POS - b(1)) / b(2), ICHAN)) return outside(0);
    // Successive guesses normally settle within a few passes; a cubic that keeps jumping
    // has no channel for this position.
    int passes = 0;
    while (std::llabs(static_cast<long long>(ICHAN) - K) >= 2) {
      if (++passes > 1000) return outside(ICHAN);
      ICHAN = K;
      float k = static_cast<float>(K);
      if (!round_int((POS - b(1) - k * k * (k * b(4) + b(3))) / b(2), K)) return outside(ICHAN);
    }
    STEP = eds_width(ICHAN);
  } else if (t == "SLOG") {
    STEP = POS * b(3);
    if (POS <= 0.0f || b(1) <= 0.0f || b(3) == 0.0f) return outside(0);
    if (!round_int((std::log(POS) - std::log(b(1))) / b(3), ICHAN)) return outside(0);
  } else if (is_table_type(t)) {
    float F = 1000.0f / RAWBIN.CLKW;
    ICHAN = 0;
    int G = 0;
    int n = RAWBIN.NTMAP;
    STEP = 0.0f;
    if (n < 1) return outside(0);
    // Clock counts pass 2^24 on long scans, so the rounding is done in double.
    double T = static_cast<double>(F) * POSD + 0.5;
    if (std::isnan(T)) return outside(0);
    double cap = 1.1 * static_cast<double>(tcount(n));
    if (T > cap) T = cap;
    // Below every count already; the clamp only keeps the conversion defined.
    if (T < -4.0e9) T = -4.0e9;
    long long IT = static_cast<long long>(T);
    if (IT < tcount(1)) return outside(0);
    if (IT > tcount(n)) return outside(100000);
    int k = 1;
    while (k < n && tcount(k + 1) < IT) ++k;
    G = tstep(k);
    if (G == 0) return outside(tchan(k));
    long long steps = (IT - tcount(k)) / G;
    long long ichan = tchan(k) + steps;
    if (!fits_int(ichan)) return outside(100000);
    ICHAN = static_cast<int>(ichan);
    POS0 = static_cast<float>(tcount(k) + steps * G) / F;
    STEP = static_cast<float>(G) / F;
  } else {
    outside(0);
  }
}

}  // namespace vorn
