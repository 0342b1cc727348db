// Peak position of a d-spacing and d-spacing of a position, for the three kinds of data.
#include <cmath>

#include "lib/numeric/numeric.h"
#include "programs/tanquil/fit/peakfit.h"

namespace vorn {

namespace {

// The third character of HTYPE picks the data kind; a shorter HTYPE gives a blank, which falls to
// the default case of both switches and yields 0.
char kind_of(std::string_view htype) { return htype.size() >= 3 ? htype[2] : ' '; }

}  // namespace

float CALCPKPOS(std::string_view HTYPE, float DIFC, float DIFA, float ZERO, float WAVE, float D) {
  switch (kind_of(HTYPE)) {
    case 'T': return DIFC * D + DIFA * D * D + ZERO;
    case 'C':
      // A zero d-spacing returns 0 instead of dividing by zero.
      if (D == 0.0f) return 0.0f;
      return 200.0f * ASNDEG(WAVE / (2.0f * D)) + ZERO;
    case 'E': {
      const float den = 2.0f * D * SINDEG(WAVE / 2.0f);
      if (den == 0.0f) return 0.0f;
      return 12.398f / den + ZERO;
    }
    default: return 0.0f;
  }
}

// Inverts CALCPKPOS for each kind, and sets DDER as the derivative of the d-spacing with respect
// to POS.
float CALCDSP(std::string_view HTYPE, float DIFC, float DIFA, float ZERO, float WAVE, float POS, float& DDER) {
  const float X = POS - ZERO;
  switch (kind_of(HTYPE)) {
    case 'T': {
      // D solves DIFA D² + DIFC D = X, so R equals DIFC + 2 DIFA D and dD/dX is 1/R. For example,
      // DIFC=1000, DIFA=0 and X=5000 give R=1000, D=5 and DDER=0.001.
      const float R2 = DIFC * DIFC + 4.0f * DIFA * X;
      const float R = R2 > 0.0f ? std::sqrt(R2) : 0.0f;
      if (DIFC + R == 0.0f || R == 0.0f) {
        DDER = 0.0f;
        return 0.0f;
      }
      DDER = 1.0f / R;
      return 2.0f * X / (DIFC + R);
    }
    case 'C': {
      const float S = SINDEG(X / 200.0f);
      if (S == 0.0f) {
        DDER = 0.0f;
        return 0.0f;
      }
      DDER = -(WAVE / 2.0f) * COSDEG(X / 200.0f) / (S * S);
      return WAVE / (2.0f * S);
    }
    case 'E': {
      const float S = SINDEG(WAVE / 2.0f);
      const float X2 = 2.0f * X;
      if (S == 0.0f || X2 == 0.0f) {
        DDER = 0.0f;
        return 0.0f;
      }
      // The derivative of 12.398/(2XS) with respect to X is -12.398/(2X²S), which is the same as
      // -24.796/(S(2X)²).
      DDER = -24.796f / (S * (X2 * X2));
      return 12.398f / (X2 * S);
    }
    default: return 0.0f;
  }
}

}  // namespace vorn
