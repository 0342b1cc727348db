// The form-factor table editor and the fit of the four-Gaussian model to a table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editors/phase/formfactor.h"
#include "tests/phase/phase_file.h"

namespace vorn::test {
namespace {

// Carbon's X-ray coefficients: A1, B1, A2, B2, A3, B3, A4, B4, C.
const double CARBON[9] = {2.31, 20.8439, 1.02, 10.2075, 1.5886, 0.5687, 0.865, 51.6512, 0.2156};

double model(const double* c, double s) {
  double f = c[8];
  for (int k = 0; k < 4; ++k) f += c[2 * k] * std::exp(-c[2 * k + 1] * s * s);
  return f;
}

FFTable table_of(const std::vector<std::pair<float, float>>& pts) {
  FFTable t;
  for (const auto& [s, f] : pts) {
    ++t.N;
    t.STL[t.N] = s;
    t.FF[t.N] = f;
  }
  return t;
}

// Weighted residual in percent, weights as the fit has them.
double rpw(const FFTable& t, const double* c) {
  double num = 0, den = 0;
  for (int j = 1; j <= t.N; ++j) {
    const double w = std::exp(-(t.STL[j] - 0.5) * (t.STL[j] - 0.5));
    const double d = t.FF[j] - model(c, t.STL[j]);
    num += w * d * d;
    den += w * t.FF[j] * t.FF[j];
  }
  return 100 * std::sqrt(num / den);
}

class FormFactorTables : public Terminal {
 protected:
  std::string edit(FFTable& t, const std::string& script) {
    type(script);
    EDTFFTB(t);
    return take_screen();
  }
  std::string fit(const FFTable& t, Array1<float>& coef, const std::string& script) {
    type(script);
    FITFF(t, coef);
    return take_screen();
  }
};

TEST_F(FormFactorTables, InsertKeepsTheTableInOrder) {
  FFTable t = table_of({{0.1f, 5.0f}, {0.2f, 4.0f}, {0.4f, 2.0f}});
  const std::string s = edit(t, "I 0.3 3\nL\nX\n");
  ASSERT_EQ(t.N, 4);
  EXPECT_EQ(t.STL[3], 0.3f);
  EXPECT_EQ(t.FF[3], 3.0f);
  EXPECT_EQ(t.STL[4], 0.4f);
  EXPECT_EQ(count(s, "  3           0.3000           3.0000\n"), 1);
}

TEST_F(FormFactorTables, ResetRestoresTheTableOnEntry) {
  FFTable t = table_of({{0.1f, 5.0f}, {0.2f, 4.0f}, {0.4f, 2.0f}});
  const FFTable start = t;
  // deletions, a reset, more deletions and a change, then a second reset; D 7 has no point
  const std::string s = edit(t, "D 1\nD 1\nR\nD 2\nM 1 0.5 1\nD 7\nR\nX\n");
  EXPECT_EQ(count(s, " **** There is no data point     7 ****"), 1);
  ASSERT_EQ(t.N, 3);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(t.STL[i], start.STL[i]);
    EXPECT_EQ(t.FF[i], start.FF[i]);
  }
}

TEST_F(FormFactorTables, FullAndEmptyTablesRefuseWhatTheyCannotDo) {
  FFTable full;
  full.N = FF_MAXPTS;
  std::string s = edit(full, "I\nX\n");
  EXPECT_EQ(count(s, " No more points can be added."), 1);
  EXPECT_EQ(count(s, " *** Illegal option - I - try again ***"), 1);
  EXPECT_EQ(full.N, FF_MAXPTS);

  FFTable empty;
  s = edit(empty, "L\nD\nM\nR\nX\n");
  EXPECT_EQ(count(s, " No form factor data present"), 1);
  for (const char* l : {"D", "M", "R"}) EXPECT_EQ(count(s, std::string(" *** Illegal option - ") + l), 1) << l;
}

TEST_F(FormFactorTables, FitOfCarbonFromCoefficientsTenPercentOff) {
  FFTable t;
  for (int j = 0; j <= 20; ++j) {
    ++t.N;
    t.STL[t.N] = 0.1f * static_cast<float>(j);
    t.FF[t.N] = static_cast<float>(model(CARBON, 0.1 * j));
  }
  Array1<float> coef(9);
  for (int i = 1; i <= 9; ++i) coef[i] = static_cast<float>(CARBON[i - 1] * (i % 2 ? 1.1 : 0.9));
  std::string script;
  for (int c = 1; c < 10; ++c) script += "Y\n";
  const std::string s = fit(t, coef, script + "N\n");
  EXPECT_EQ(count(s, " Least squares fit for 4 terms"), 1);
  EXPECT_EQ(count(s, " Cycle  10 RP="), 1);
  double got[9];
  for (int i = 0; i < 9; ++i) got[i] = coef[i + 1];
  EXPECT_LT(rpw(t, got), 0.1);
  EXPECT_NEAR(got[0] + got[2] + got[4] + got[6] + got[8], model(CARBON, 0), 1e-3);
}

TEST_F(FormFactorTables, UnrefinedTermsStayInTheModel) {
  // A1 = 0, A2 = 2: one term is refined (A1, B1 and C), and the A2 term it does not refine
  // still belongs to the curve; the data are that curve, so nothing may move (C would, by
  // about the mean of the A2 term, if the model left that term out).
  FFTable t;
  Array1<float> coef(9, 0.0f);
  coef[3] = 2.0f, coef[4] = 5.0f, coef[9] = 0.5f;
  for (int j = 1; j <= 10; ++j) {
    ++t.N;
    t.STL[t.N] = 0.1f * static_cast<float>(j);
    t.FF[t.N] = 0.5f + 2.0f * std::exp(-5.0f * t.STL[t.N] * t.STL[t.N]);
  }
  const Array1<float> start = coef;
  const std::string s = fit(t, coef, "N\n");
  EXPECT_EQ(count(s, " Least squares fit for 1 terms"), 1);
  EXPECT_EQ(count(s, "nan"), 0);
  EXPECT_EQ(count(s, "NaN"), 0);
  for (int i = 1; i <= 9; ++i) EXPECT_NEAR(coef[i], start[i], 1e-5f) << i;
}

TEST_F(FormFactorTables, FitsThatCannotRunChangeNothing) {
  Array1<float> none(9, 0.0f);
  none[2] = 3.0f;
  std::string s = fit(table_of({{0.1f, 1.0f}, {0.2f, 1.0f}, {0.3f, 1.0f}, {0.4f, 1.0f}}), none, "");
  EXPECT_EQ(count(s, " Insufficient no. of terms"), 1);
  EXPECT_EQ(none[2], 3.0f);

  // one term: three parameters need more than three points
  Array1<float> one(9, 0.0f);
  one[1] = 1.0f;
  s = fit(table_of({{0.1f, 1.0f}, {0.2f, 1.0f}, {0.3f, 1.0f}}), one, "");
  EXPECT_EQ(count(s, " **** Only   3 data points: a fit of  3 parameters needs more - no fit ****"), 1);
  EXPECT_EQ(one[1], 1.0f);
  EXPECT_EQ(count(s, "Cycle"), 0);
}

}  // namespace
}  // namespace vorn::test
