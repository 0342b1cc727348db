// The R command inside whole TANQUIL runs (graphics screen option Z, no display).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/support.h"
#include "tests/tanquil/fixtures.h"

namespace vorn {
namespace {

std::size_t count(const std::string& out, const std::string& text) {
  std::size_t n = 0;
  for (std::size_t p = out.find(text); p != std::string::npos; p = out.find(text, p + 1)) ++n;
  return n;
}

test::RunResult tanquil(const test::TempDir& dir, const std::string& raw, const std::string& rest) {
  return test::run(test::bin("tanquil"), {}, "Z\nB\n" + raw + "\nY\nY\n" + rest, dir.path(),
                   {{"VORN_PLOT_DEVICE", "/null"}});
}

TEST(TanquilFit, EveryScanFitsWithTheOneInstrumentSet) {
  test::TempDir dir;
  test::write_kinds(dir);
  // The one set of the instrument file gives the profile of both scans of the raw file.
  std::vector<std::string> inst = test::CW_INST;
  inst.push_back("INS  1PRCF1     1    6      0.01");
  inst.push_back("INS  1PRCF11   0.000000E+00   0.000000E+00   0.100000E+02   0.000000E+00");
  inst.push_back("INS  1PRCF12   0.000000E+00   0.000000E+00");
  test::write_keyed(dir.file("cw.prm"), inst);
  const test::RunResult r = tanquil(dir, "cw.raw", "1\nR\nI 10.2\nP\n\nX\nB\n2\nR\n\nL\nX\nX\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(count(r.out, " Instrument profile coefficients:\n Peak profile type no. 1 Number of coefficients:  6"), 2u)
      << r.out;
  EXPECT_EQ(r.out.find("not installed"), std::string::npos);
  EXPECT_EQ(r.out.find("not available"), std::string::npos);
  // A fresh R lists an empty list; the second one keeps the range and the peak of the first.
  EXPECT_EQ(count(r.out, " Peak list is empty"), 1u);
  EXPECT_NE(r.out.find(" Scan range & peak fit coefficients from previous fit"), std::string::npos);
  EXPECT_NE(r.out.find(" Selected scan range is from   10.0000 to   10.4500"), std::string::npos);
  EXPECT_EQ(count(r.out, " Peak no.  1 d-spacing"), 2u);
  // The fit range was plotted into the hard copy (a blank answer asks for no further plot).
  EXPECT_TRUE(test::exists(dir.file("TANQUIL.PS")));
}

}  // namespace
}  // namespace vorn
