// Histogram status lines, stepping to the next histogram, and the phase-type record.
#include <gtest/gtest.h>

#include "editors/common/hstsel.h"
#include "lib/base/text.h"
#include "tests/histogram/experiment.h"

namespace vorn {
namespace {

using test::OpenExperiment;
using test::screen_of;

// Seventy characters, longer than the 60 that the title line shows.
const std::string LONG_TITLE = "Single crystal of a mineral that has a long name, measured at 20 K abc";

// Histogram 1 takes its angle from BNKPAR and histogram 2 from ICONS; histogram 4 has no BANK
// record, so its bank shows as 0, and histogram 5 has a title but no constants.
const std::vector<std::string> STATUS_FIXTURE = {
    "HST  1  HNAM  Iron powder, bank 1",
    "HST  1 BANK     1",
    "HST  1BNKPAR  1500.000   150.000",
    "HST  1 ICONS      7.00      9.00",
    "HST  2 BANK     2",
    "HST  2 ICONS    90.000",
    "HST  2BNKPAR       0.0      45.0",
    "HST  3 BANK    13",
    "HST  3 ICONS  1.594000",
    "HST  4 ICONS  1.540500  1.544300",
    "HST  5  HNAM  " + LONG_TITLE,
    "HST  5 BANK     4",
};

// Each call opens a fresh experiment, runs LSTHSTAT for one histogram and type, and splits the
// screen into lines.
std::vector<std::string> status_screen(int ihst, const std::string& type) {
  OpenExperiment exp(STATUS_FIXTURE);
  return test::lines(screen_of([&] { LSTHSTAT(OpenExperiment::UNIT, ihst, type); }));
}

TEST(Lsthstat, IdentityLinesByHistogramKind) {
  struct Case {
    int ihst;
    std::string type, first, title;
  };
  const Case cases[] = {
      // Time of flight takes the angle from BNKPAR, energy dispersive from ICONS.
      {1, "PNT ", " Histogram no.   1 Bank no.  1 Two-theta =   150.00", "Iron powder, bank 1"},
      {2, "PXE ", " Histogram no.   2 Bank no.  2 Two-theta =    90.00", ""},
      {3, "PNC ", " Histogram no.   3 Bank no. 13 Lambda =  1.59400", ""},
      {4, "PXC ", " Histogram no.   4 Bank no.  0 Lambda1,lambda2 =  1.54050 1.54430", ""},
      {5, "SXC ", " Histogram no.   5", LONG_TITLE.substr(0, 60)},
      // No records at all: zeros and a blank title, nothing stops.
      {6, "PNT ", " Histogram no.   6 Bank no.  0 Two-theta =     0.00", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::vector<std::string> screen = status_screen(c.ihst, c.type);
    // The first two lines are the identity and title lines; with fewer, the indexing below would
    // be invalid.
    ASSERT_GE(screen.size(), 2u);
    EXPECT_EQ(screen[0], c.first);
    // fit pads or cuts the title to 60 characters, so a missing title gives a blank field.
    EXPECT_EQ(screen[1], " Title: " + fit(c.title, 60));
  }
}

TEST(Lsthstat, StatusLinesByKindAndFlag) {
  const std::string used = " **** Histogram will be used in least-squares";
  const std::string unused = " **** Histogram will not be used in least-squares";
  const std::string not_ready = " Histogram is not ready to be used in least-squares";
  struct Case {
    std::string type;
    std::vector<std::string> lines;
  };
  // A blank fourth character means the histogram is in use and '*' that it is excluded; powder
  // types with another letter print the not-ready line, plus a reason for R, E and X, while single
  // crystal types print their own line or none, and RXC with a letter prints nothing.
  const Case cases[] = {
      {"PXC ", {used}},
      {"SXC ", {used}},
      {"RXC ", {used}},
      {"PNT*", {unused}},
      {"SNC*", {unused}},
      {"PXCR", {not_ready, " Histogram needs to be processed by CADRENO"}},
      {"PXCE", {not_ready, " Minimum d-spacing must be set before processing by CADRENO"}},
      {"PNTX", {not_ready, " Histogram is the VICTIM of an aborted CADRENO run"}},
      {"PXCF", {not_ready}},
      {"PXCG", {not_ready}},
      {"PXCI", {not_ready}},
      {"PXCN", {not_ready}},
      {"PXCD", {not_ready}},
      {"SXCR", {" Histogram needs to be processed by KIVRA"}},
      {"SXCE", {}},
      {"SNCX", {" Histogram is the VICTIM of an aborted KIVRA run"}},
      {"SXCF", {" Histogram peak positions have been determined by GORVIL"}},
      {"SXCG", {" Histogram peak positions determined by GORVIL, but will NOT be used"}},
      {"SXCI", {" Histogram intensity data has been generated with MARDOLENK"}},
      {"SXCN", {" New SCD histogram which has not been processed with either GORVIL or MARDOLENK"}},
      {"SXCD", {}},
      {"RXCR", {}},
      {"RXCD", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Histogram 9 has no records; only the lines after the identity and title lines are compared.
    std::vector<std::string> screen = status_screen(9, c.type);
    ASSERT_GE(screen.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(screen.begin() + 2, screen.end()), c.lines);
  }
}

Array1<std::string> types(const std::vector<std::string>& list) {
  // 99 blank four-character types indexed from 1; the list fills entries 1 up to its size.
  Array1<std::string> htyp(99, "    ");
  for (std::size_t i = 0; i < list.size(); ++i) htyp[static_cast<int>(i + 1)] = list[i];
  return htyp;
}

const std::string WRAP = " **** No more histograms available ****\n";

int wraps(const std::string& screen) {
  int n = 0;
  // Each search resumes one character past the previous match, so every wrap message is counted
  // once.
  for (std::size_t at = screen.find(WRAP); at != std::string::npos; at = screen.find(WRAP, at + 1)) ++n;
  return n;
}

struct StepCase {
  std::vector<std::string> types;
  int nhst, from, to, wraps;
};

void check_steps(void (*step)(int, const Array1<std::string>&, int&), const std::vector<StepCase>& cases) {
  for (const StepCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "nhst " << c.nhst << " from " << c.from);
    const Array1<std::string> htyp = types(c.types);
    int ihst = c.from;
    const std::string screen = screen_of([&] { step(c.nhst, htyp, ihst); });
    EXPECT_EQ(ihst, c.to);
    EXPECT_EQ(wraps(screen), c.wraps);
    // The screen must hold nothing but the wrap messages.
    EXPECT_EQ(screen.size(), WRAP.size() * static_cast<std::size_t>(c.wraps));
  }
}

TEST(Nxthst, StepsOverExcludedHistogramsAndWraps) {
  // Only the '*' flag excludes, since SXCR and PXCD are both stopped on; from 3 with histogram 1
  // excluded, the step wraps once to 1, skips it and lands on 2.
  check_steps(NXTHST, {
                          {{"PXC ", "PXC ", "PXC "}, 3, 1, 2, 0},
                          {{"PXC ", "PXC ", "PXC "}, 3, 0, 1, 0},
                          {{"PXC*", "PXC ", "PXC "}, 3, 3, 2, 1},
                          {{"PXC ", "PXC*", "PXC*"}, 3, 1, 1, 1},
                          // Every histogram excluded: back at the start after NHST steps.
                          {{"PXC*", "PXC*", "PXC*"}, 3, 2, 2, 1},
                          {{"SXCR", "PXCD"}, 2, 1, 2, 0},
                          {{}, 0, 5, 5, 0},
                          // A number beyond the list, or below it, never indexes past the table.
                          {{"PXC ", "PXC ", "PXC "}, 3, 7, 1, 1},
                          {{"PXC ", "PXC ", "PXC "}, 3, -4, 1, 0},
                      });
}

TEST(Nxtphst, StopsOnThePowderHistogramsInUse) {
  // Stops only on types starting with P that are not marked '*'; from 2 in SXC, PXC, SXC the
  // search passes 3, wraps once, passes 1 and returns to 2.
  check_steps(NXTPHST, {
                           {{"PXC ", "SXC ", "PNT "}, 3, 1, 3, 0},
                           {{"SXC ", "PXC ", "SXC "}, 3, 2, 2, 1},
                           {{"PXC*", "SXC ", "PNT "}, 3, 3, 3, 1},
                           // No powder histogram in use: ends where the last step stopped.
                           {{"PXC*", "SXC ", "PXC*"}, 3, 0, 2, 2},
                           {{"SXC ", "SNC "}, 2, 2, 2, 1},
                           {{}, 0, 0, 0, 0},
                           {{"PXC "}, 500, 1, 1, 1},
                       });
}

TEST(Rdnphas, ReadsBothLayouts) {
  // The current layout has nine five-column fields; the older one is read in three-column fields,
  // keeping only the first nine of the eleven given.
  struct Case {
    std::vector<std::string> lines;
    std::vector<int> want;
  };
  const Case cases[] = {
      {{" EXPR NPHAS     1    0    0    0    0    0    0    0    0"}, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{" EXPR NPHAS     1    2    3    4    1    0    0    0    2"}, {1, 2, 3, 4, 1, 0, 0, 0, 2}},
      // The older layout: three columns a phase.
      {{" EXPR NPHAS   1  2"}, {1, 2, 0, 0, 0, 0, 0, 0, 0}},
      {{" EXPR NPHAS   1  0  3  0  0  0  0  0  4  7  7"}, {1, 0, 3, 0, 0, 0, 0, 0, 4}},
      {{}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.empty() ? "missing" : c.lines[0]);
    OpenExperiment exp(c.lines);
    // Filled with -1 first, so every value read back, including the zeros for a missing record,
    // shows that RDNPHAS wrote it.
    Array1<int> phtype(9, -1);
    RDNPHAS(OpenExperiment::UNIT, phtype);
    EXPECT_EQ(phtype.vec(), c.want);
  }
}

}  // namespace
}  // namespace vorn
