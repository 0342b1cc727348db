// The histogram editor's sub-editors on small experiment files, run in this process with a
// typed script: diffractometer constants, phase flags, excluded regions, fixed background.
#include <cstdio>

#include <gtest/gtest.h>

#include "editors/histogram/fixedbg.h"
#include "editors/histogram/instconst.h"
#include "editors/histogram/phaseflags.h"
#include "lib/base/text.h"
#include "lib/datafiles/binning.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"
#include "tests/histogram/experiment.h"
#include "tests/support/terminal.h"

namespace vorn {
namespace {

using test::OpenExperiment;
using test::rec;

// A value with each text placed at its column.
std::string at_cols(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string v;
  for (const auto& [col, text] : parts) put_grow(v, col, text);
  return v;
}

std::vector<std::string> file_of(std::vector<std::string> lines) {
  lines.push_back(rec("ZZZZZZZZZZZZ"));
  return lines;
}

Array1<std::string> types(const std::vector<std::string>& list) {
  Array1<std::string> htyp(MAXHST, "    ");
  for (std::size_t i = 0; i < list.size(); ++i) htyp[static_cast<int>(i + 1)] = list[i];
  return htyp;
}

class Sub : public test::Terminal {
 protected:
  template <class F>
  std::string run(const std::string& script, F f) {
    type(script);
    INPCOM = InpCom{};
    f();
    const std::string s = take_screen();
    if (HasFailure()) std::fprintf(stderr, "%s\n", s.c_str());
    return s;
  }
  static bool has(const std::string& screen, const std::string& text) {
    return screen.find(text) != std::string::npos;
  }
};

// ---- diffractometer constants ----

const std::string ICONS = "HST  1 ICONS";

TEST_F(Sub, ConstantsRecordsByType) {
  struct Case {
    const char* what;
    std::string type, icons, script, want;
    std::string shown = "";
  } cases[] = {
      {"time of flight keeps two decimals", "PNT ", "  7456.123    -1.5       3.3", "D 5\nX\n",
       "   7456.12     -1.50      3.30         5", " The damping flag = 5"},
      {"flags of time of flight: P ignored", "PNT ", "  7456.123", "V CAZP\nX\n", "   7456.12      0.00      0.00  CAZ    0"},
      {"flags of X-rays with two wavelengths: only Z", "PXC ", "  1.540500  1.544300       0.0", "V LZ\nX\n",
       " 1.5405000 1.5443000   0.00000    Z    0   0.00000    0   0.50000"},
      {"flags of X-rays with two wavelengths: the ratio", "PXC ", "  1.540500  1.544300", "V RPL\nX\n",
       " 1.5405000 1.5443000   0.00000  RP     0   0.00000    0   0.50000"},
      {"flags of X-rays with one wavelength", "PXC ", "  1.540500", "V LRPZ\nX\n",
       " 1.5405000 0.0000000   0.00000  LPZ    0   0.00000    0   0.50000"},
      {"flags of energy dispersion: no zero", "PXE ", "  90.0", "V ZPT\nX\n",
       " 90.000000                      TP     0   0.00000    0"},
      {"an empty answer clears the flags", "PNT ", at_cols({{1, "  7000.0"}, {33, "CAZ"}, {40, "3"}}), "V\n\nX\n",
       "   7000.00      0.00      0.00         3"},
      {"a Ka2/Ka1 ratio of 0 lists and stays 0.5", "PXC ",
       "  1.540500  1.544300     -1.25  CAZ    0    0.9900    1    0.0000", "C\nPOLA\n0.5\nX\n",
       " 1.5405000 1.5443000  -1.25000  CAZ    0   0.50000    1   0.50000", "  KRATIO =    0.50000"},
      {"energy dispersion keeps its columns", "PXE ",
       at_cols({{1, "  90.0"}, {15, "junk"}, {33, "TP"}, {40, "2"}, {41, "    0.9000"}, {51, "    1"}}), "C\nIPOL\n7\nX\n",
       " 90.000000                      TP     2   0.90000    0"},
      {"X-ray wavelengths with two lines cannot change", "PXC ", "  1.540500  1.544300", "C\nLAM\nX\n",
       " 1.5405000 1.5443000   0.00000         0   0.00000    0   0.50000", " X-ray Ka wavelengths cannot be changed"},
      {"reset from the reference constants", "PNT ", "   7000.00", "R\nX\n", "   1234.50", ""},
      {"a value its field cannot hold is asked again", "PNC ", "    1.5406", "C\nLAM\n15406\n1.5418\nX\n",
       " 1.5418000 0.0000000   0.00000         0", " Value too large for its field - try again\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenExperiment exp(file_of({rec(ICONS, c.icons), rec("HST  1 ICONR", "   1234.50")}));
    const std::string shown =
        run(c.script, [&] { EDTICONS(OpenExperiment::UNIT, 1, types({c.type}), "V"); });
    EXPECT_EQ(exp.value(ICONS), c.want);
    if (!c.shown.empty()) { EXPECT_TRUE(has(shown, c.shown)) << shown; }
  }
}

TEST_F(Sub, ConstantsListingAndModes) {
  OpenExperiment exp(file_of({rec(ICONS, "    1.5406       0.0     -1.25  LZ     4"),
                              rec("HST  2 ICONS", "  7000.0      -2.0       5.0"), rec("HST  3 ICONS", "  90.0")}));
  // Mode W offers only C and L: the letters of mode V are refused with the help.
  std::string shown = run("V\nL\nX\n", [&] { EDTICONS(OpenExperiment::UNIT, 1, types({"PNC "}), "W"); });
  EXPECT_TRUE(has(shown, "\n Histogram no.  1 LAM(1) =   1.540600 LAM(2) =   0.000000\n"
                         "                  KRATIO =    0.50000 ZERO   =      -1.25\n"
                         "                  POLA   =    0.00000 IPOL   =    0\n"
                         " Polarization ratio X-ray Lp correction\n"
                         " Current refinement flags are LZ \n"
                         " The damping flag = 4\n"))
      << shown;
  EXPECT_TRUE(has(shown, " Give diffractometer constant editing command (<?>,$,C,L,X) >"));
  EXPECT_TRUE(has(shown, " *** Illegal option - V - try again ***\n"
                         " Diffractometer constant editing commands:\n"
                         "  <?> - Type this help listing\n"
                         "  $   - Enter DCL command\n"
                         "  C   - Change a diffractometer constant\n"
                         "  L   - List the diffractometer constants\n"
                         "  X   - Exit to overall parameter menu\n"
                         " These constants are: LAM(1) & ZERO\n"))
      << shown;
  // Mode V walks the powder histograms: N skips the single-crystal one and wraps.
  shown = run("N\nN\nX\n", [&] { EDTICONS(OpenExperiment::UNIT, 3, types({"PNC ", "PNT ", "SXE "}), "V"); });
  EXPECT_TRUE(has(shown, " Histogram no.  2  DIFC =    7000.00 DIFA =  -2.00 ZERO =     5.00\n")) << shown;
  EXPECT_TRUE(has(shown, " **** No more histograms available ****\n\n Histogram no.  1 LAM(1) =")) << shown;
  EXPECT_EQ(exp.value(ICONS), "    1.5406       0.0     -1.25  LZ     4");  // X writes nothing
  // A histogram without reference constants is not reset.
  shown = run("H 3\nR\nX\n", [&] { EDTICONS(OpenExperiment::UNIT, 3, types({"PNC ", "PXE ", "PXE "}), "V"); });
  EXPECT_TRUE(has(shown, " Replace not done - defaults not in file\n")) << shown;
  EXPECT_TRUE(has(shown, " Histogram no.  3 2-THETA =   90.00000 POLA   =    0.00000 IPOL   =    0\n"));
}

TEST_F(Sub, ConstantConstraintMenu) {
  OpenExperiment exp(file_of({rec(ICONS, "  7000.0")}));
  const std::string shown = run("K Q\nC\nI 1:3 1.0 ALL 2.0\nX\nX\nX\n",
                                [&] { EDTICONS(OpenExperiment::UNIT, 1, types({"PNT "}), "V"); });
  EXPECT_TRUE(has(shown, " ERROR - unrecognized command\n"
                         " Diffractometer parameter types:\n"
                         "  <?> - Type this help listing\n"))
      << shown;
  EXPECT_TRUE(has(shown, " There are no constraints for difc coefficients\n"));
  EXPECT_EQ(exp.value("LEQV DIFC 11"), "  1:3           1.0000 ALL           2.0000");
  EXPECT_EQ(exp.value("LEQV DIFC   "), "    1    1");
}

// ---- phase flags ----

const std::string PHASES = " EXPR NPHAS ";

TEST_F(Sub, PhaseFlags) {
  struct Case {
    const char* what;
    std::string phases, script;
    std::vector<std::string> extra;
    std::string want, shown;
  } cases[] = {
      {"a histogram without flags gets the phase types before the first listing", "    1    0    2", "X\n", {},
       "    1    0    2    0    0    0    0    0    0",
       " Experiment phase flags:    1    0    2    0    0    0    0    0    0\n"
       " Histogram phase flags :    1    0    2    0    0    0    0    0    0\n"},
      {"every phase answered absent is asked again", "    1    1", "C N N\nN Y\nX\n", {},
       "    0    1    0    0    0    0    0    0    0",
       " No phases are present in this histogram - try again\n"},
      {"magnetic reflections", "    2    3    1", "M\nY\n\nX\n", {rec("HST  1 NPHAS", "    2    3    0")},
       "    2    1    0    0    0    0    0    0    0",
       " Histogram phase flag editing options - (<?>,C,L,M,X) >"},
      {"no phases: nothing to ask", "    0", "", {}, "<missing>",
       " There are no phases in this experiment - no phase flags to set\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = {rec(PHASES, c.phases)};
    lines.insert(lines.end(), c.extra.begin(), c.extra.end());
    OpenExperiment exp(file_of(lines));
    int ihst = 1;
    const std::string shown = run(c.script, [&] { EDTPHFLG(OpenExperiment::UNIT, ihst, 1, types({"PNC "})); });
    EXPECT_EQ(exp.value("HST  1 NPHAS"), c.want);
    EXPECT_TRUE(has(shown, c.shown)) << shown;
  }
}

TEST_F(Sub, PhaseFlagsChooseTheHistogram) {
  OpenExperiment exp(file_of({rec(PHASES, "    1    1"), rec("HST  2 NPHAS", "    1    0")}));
  int ihst = 0;
  const std::string shown = run("1\n2\nN\nC N Y\nX\n",
                                [&] { EDTPHFLG(OpenExperiment::UNIT, ihst, 3, types({"RXC ", "PNC ", "RXC "})); });
  EXPECT_TRUE(has(shown, " Soft constraint histogram has no phase flags - try again\n")) << shown;
  EXPECT_TRUE(has(shown, " Histogram phase flag editing options - (<?>,C,H,L,N,X) >"));
  // N finds no other histogram with flags and stays on histogram 2.
  EXPECT_EQ(ihst, 2);
  EXPECT_EQ(exp.value("HST  2 NPHAS"), "    0    1    0    0    0    0    0    0    0");
  EXPECT_EQ(exp.value("HST  1 NPHAS"), "<missing>");
  ihst = 0;
  EXPECT_TRUE(has(run("", [&] { EDTPHFLG(OpenExperiment::UNIT, ihst, 1, types({"RXC "})); }),
                  " No histograms with phase flags available\n"));
}

// ---- excluded regions ----

std::string region(float lo, float hi) {
  char s[32];
  std::snprintf(s, sizeof s, "%10.3f%10.3f", static_cast<double>(lo), static_cast<double>(hi));
  return s;
}

std::string exc_key(int k) {
  char s[16];
  std::snprintf(s, sizeof s, "HST  1EXC%3d", k);
  return s;
}

struct RegionCase {
  const char* what;
  std::string type, itype, script;
  std::vector<std::pair<float, float>> before, after;
  std::string shown = "";
};

std::vector<std::string> region_file(const RegionCase& c) {
  std::vector<std::string> lines = {rec("HST  1I ITYP", c.itype)};
  if (!c.before.empty()) lines.push_back(rec("HST  1 NEXC ", "    " + std::to_string(c.before.size())));
  for (std::size_t k = 0; k < c.before.size(); ++k)
    lines.push_back(rec("HST  1EXC  " + std::to_string(k + 1), region(c.before[k].first, c.before[k].second)));
  return file_of(lines);
}

TEST_F(Sub, ExcludedRegions) {
  const std::string tof = "    0    2.5000   25.0000", cw = "    0    5.0000  150.0000";
  const RegionCase cases[] = {
      {"time of flight: an insertion below the data starts at region 1's top", "PNT ", tof, "I 1 3\nX\n",
       {{0, 2.5}, {25, 1000}}, {{0, 2.5}, {2.5, 3}, {25, 1000}}},
      {"the two ends asked one a line", "PNT ", tof, "I\n1\n3\nX\n", {{0, 2.5}, {25, 1000}},
       {{0, 2.5}, {2.5, 3}, {25, 1000}},
       " Enter tmin & tmax in msec for excluded region > Enter tmax in msec for excluded region >"},
      {"time of flight: an insertion above the data starts at its limit", "PNT ", tof, "I 30 40\nX\n",
       {{0, 2.5}, {25, 1000}}, {{0, 2.5}, {25, 40}, {25, 1000}}},
      {"constant wavelength: region 1 widened", "PNC ", cw, "C 1 0 8\nX\n", {{0, 5}, {150, 1000}},
       {{0, 8}, {150, 1000}}},
      {"constant wavelength: region 1 stops at the last region", "PNC ", cw, "C 1 0 170\nX\n",
       {{0, 5}, {150, 1000}}, {{0, 150}, {150, 1000}}},
      {"constant wavelength: the last region belongs to the data limit", "PNC ", cw, "C 2\nX\n",
       {{0, 5}, {150, 1000}}, {{0, 5}, {150, 1000}},
       " This excluded region must be changed by changing minium d-spacing\n"},
      {"time of flight: the first region belongs to the data limit", "PNT ", tof, "C 1\nD 1\nX\n",
       {{0, 2.5}, {25, 1000}}, {{0, 2.5}, {25, 1000}},
       " The first and last excluded regions can not be deleted\n"},
      {"constant wavelength: the last region is not deleted", "PNC ", cw, "D 3\nX\n",
       {{0, 5}, {20, 30}, {150, 1000}}, {{0, 5}, {20, 30}, {150, 1000}},
       " The first and last excluded regions can not be deleted\n"},
      {"reversed ends change nothing", "PNC ", cw, "I 30 20\nX\n", {{0, 5}, {150, 1000}}, {{0, 5}, {150, 1000}},
       " Input not accepted; tmin greater than tmax\n"},
      {"insertions are sorted by their lower ends", "PNC ", cw, "I 40 50\nI 20 30\nX\n", {{0, 5}, {150, 1000}},
       {{0, 5}, {20, 30}, {40, 50}, {150, 1000}}},
      {"no regions yet: the two outside the usable range", "PNT ", tof, "X\n", {}, {{0, 2.5}, {25, 1000}},
       " Excluded regions (given in msec):\n No.:  1 from:    0.000 to:    2.500\n"
       " No.:  2 from:   25.000 to: 1000.000\n"
       " The first excluded region is changed by setting the minimum d-spacing\n"},
  };
  for (const RegionCase& c : cases) {
    SCOPED_TRACE(c.what);
    OpenExperiment exp(region_file(c));
    const std::string shown = run(c.script, [&] { EDTEXC(OpenExperiment::UNIT, 1, c.type); });
    const std::vector<std::string> recs = exp.records();
    EXPECT_EQ(test::keyed_value(recs, "HST  1 NEXC "), "    " + std::to_string(c.after.size()));
    for (std::size_t k = 0; k < c.after.size(); ++k)
      EXPECT_EQ(test::keyed_value(recs, "HST  1EXC  " + std::to_string(k + 1)),
                region(c.after[k].first, c.after[k].second))
          << k + 1;
    if (!c.shown.empty()) { EXPECT_TRUE(has(shown, c.shown)) << shown; }
  }
}

TEST_F(Sub, ExcludedRegionCounts) {
  // Deleting region 2 of 3: the old third record stays, no longer read.
  {
    OpenExperiment exp(file_of({rec("HST  1 NEXC ", "    3"), rec("HST  1EXC  1", region(0, 5)),
                                rec("HST  1EXC  2", region(20, 30)), rec("HST  1EXC  3", region(150, 1000))}));
    const std::string shown = run("D 2\nX\n", [&] { EDTEXC(OpenExperiment::UNIT, 1, "PNC "); });
    EXPECT_EQ(exp.value("HST  1 NEXC "), "    2");
    EXPECT_EQ(exp.value("HST  1EXC  2"), region(150, 1000));
    EXPECT_EQ(exp.value("HST  1EXC  3"), region(150, 1000));
    EXPECT_FALSE(has(shown.substr(shown.rfind(" Excluded regions")), " No.:  3")) << shown;
  }
  // Fifty regions: the 51st is refused.
  {
    std::vector<std::string> lines = {rec("HST  1 NEXC ", "   50")};
    for (int k = 1; k <= 50; ++k)
      lines.push_back(rec(exc_key(k), region(static_cast<float>(k), static_cast<float>(k) + 0.5f)));
    OpenExperiment exp(file_of(lines));
    EXPECT_TRUE(has(run("I\nX\n", [&] { EDTEXC(OpenExperiment::UNIT, 1, "PNC "); }),
                    " More than 50 excluded regions not allowed\n"));
    EXPECT_EQ(exp.value("HST  1 NEXC "), "   50");
  }
  // Counts the table cannot hold, or none at all.
  {
    OpenExperiment exp(file_of({rec("HST  1 NEXC ", "   60")}));
    EXPECT_TRUE(has(run("", [&] { EDTEXC(OpenExperiment::UNIT, 1, "PNC "); }),
                    " *** ERROR -    60 excluded regions is more than 50 - regions not changed\n"));
    EXPECT_EQ(exp.value("HST  1 NEXC "), "   60");
  }
  {
    OpenExperiment exp(file_of({rec("HST  1 NEXC ", "    0"), rec("HST  1I ITYP", "    0    5.0000  150.0000")}));
    run("I 20 30\nD 2\nX\n", [&] { EDTEXC(OpenExperiment::UNIT, 1, "PNC "); });
    EXPECT_EQ(exp.value("HST  1 NEXC "), "    2");
    EXPECT_EQ(exp.value("HST  1EXC  2"), region(150, 1000));
  }
}

TEST_F(Sub, ExcludedRegionsSetTheFirstChannelOfConstantWavelength) {
  // The bank's binning: 2-theta from 1 degree in steps of 0.02 degree (centidegrees).
  ASSERT_NO_FATAL_FAILURE(test::constant_binning(100.0f, 2.0f, 5000));
  const std::string chans = "         0         1         0     12345      5000";
  for (const std::string& type : {std::string("PNC "), std::string("PNT ")}) {
    SCOPED_TRACE(type);
    OpenExperiment exp(file_of({rec("HST  1 NEXC ", "    2"), rec("HST  1EXC  1", region(0, 5)),
                                rec("HST  1EXC  2", region(150, 1000)), rec("HST  1 CHANS", chans)}));
    run("X\n", [&] { EDTEXC(OpenExperiment::UNIT, 1, type); });
    EXPECT_EQ(exp.value("HST  1 CHANS"),
              type == "PNC " ? "       201         1         0     12345      5000" : chans);
  }
  // Region 1 lowered below the first channel frees the channels it held.
  OpenExperiment exp(file_of({rec("HST  1 NEXC ", "    2"), rec("HST  1EXC  1", region(0, 5)),
                              rec("HST  1EXC  2", region(150, 1000)),
                              rec("HST  1 CHANS", "       201         1         0     12345      5000")}));
  run("C 1 0 0.5\nX\n", [&] { EDTEXC(OpenExperiment::UNIT, 1, "PNC "); });
  EXPECT_EQ(exp.value("HST  1EXC  1"), region(0, 0.5));
  EXPECT_EQ(exp.value("HST  1 CHANS"), chans);
}

// A long 0.02-degree scan, whose clock counts pass 2^24: the typed end of region 1 begins its
// own channel, never the one before it.
TEST_F(Sub, TypedLimitOnALongScanTakesItsOwnChannel) {
  ASSERT_NO_FATAL_FAILURE(test::constant_binning(2000.0f, 2.0f, 4000));  // 20 to 99.98 degrees
  const struct {
    const char* limit;
    const char* first;
  } cases[] = {{"20.02", "         2"}, {"38.94", "       948"}, {"40.1", "      1006"}, {"99.98", "      4000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    OpenExperiment exp(file_of({rec("HST  1 NEXC ", "    2"), rec("HST  1EXC  1", region(0, 5)),
                                rec("HST  1EXC  2", region(150, 1000)),
                                rec("HST  1 CHANS", "         0         1         0     12345      4000")}));
    run("C 1 0 " + std::string(c.limit) + "\nX\n", [&] { EDTEXC(OpenExperiment::UNIT, 1, "PNC "); });
    EXPECT_EQ(exp.value("HST  1 CHANS").substr(0, 10), c.first);
  }
}

// ---- fixed background ----

const std::string NFXB = "HST  1 NFXB ";

std::vector<std::string> background(const std::vector<std::string>& points) {
  char count[8];
  std::snprintf(count, sizeof count, "%5d", static_cast<int>(points.size()));
  std::vector<std::string> lines = {rec(NFXB, count)};
  for (std::size_t k = 0; k < points.size(); ++k) {
    char key[16];
    std::snprintf(key, sizeof key, "HST  1FXB%3d", static_cast<int>(k + 1));
    lines.push_back(rec(key, points[k]));
  }
  return file_of(lines);
}

TEST_F(Sub, FixedBackground) {
  const std::string p10 = "    10.000    100.00      1.00", p20 = "    20.000    200.00      2.00",
                    p30 = "    30.000    300.00      3.00";
  struct Case {
    const char* what;
    std::vector<std::string> before;
    std::string script;
    std::vector<std::string> after;
    std::string shown = "";
  } cases[] = {
      {"points come out sorted by position", {}, "I 30 300 3\nI 10 100 1\nI 20 200 2\nL\nX\n", {p10, p20, p30},
       " Background values: TOF(msec), value & error\n"
       " No.:  1 at:     30.000 value:     300.00 error:       3.00\n"
       " No.:  2 at:     10.000 value:     100.00 error:       1.00\n"},
      {"a range past the end deletes to the end", {p10, p20, p30}, "D 2:5\nX\n", {p10}},
      {"one point", {p10, p20, p30}, "D 2\nX\n", {p10, p30}},
      {"an empty list is stored as a count of 0", {p10, p20}, "D 1:2\nX\n", {}},
      {"a blank deletion explains itself", {p10}, "D\n\nX\n", {p10},
       " Background deletion set can be either single points\n"
       "  or blocks of points.  Blocks are entered as n1:n2\n"},
      {"a point beyond the list is not deleted", {p10, p20}, "D 3\nD 3:4\nX\n", {p10, p20},
       " No such fixed background points - none deleted\n"},
      {"a point beyond the list is not changed", {p10}, "C 2\nX\n", {p10},
       " Fixed background point    2 is not in the list - nothing changed\n"},
      {"a change keeps what is not typed", {p10, p20}, "C 2\n25 /\nX\n", {p10, "    25.000    200.00      2.00"}},
      {"numbers their fields cannot hold are asked again", {}, "I 1e7\n30 1e8\n300 3\nC 1 30\n1e7\n300 3\nX\n", {p30},
       " Value too large for its field - try again\n"},
      {"an empty list has nothing to change or delete", {}, "C\nD\nX\n", {},
       " No fixed background points\n  Fixed background editing options - (<?>,C,D,I,L,X) > No fixed background points\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenExperiment exp(background(c.before));
    const std::string shown = run(c.script, [&] { EDTFXB(OpenExperiment::UNIT, "HST  1", "PNTR"); });
    const std::vector<std::string> recs = exp.records();
    EXPECT_EQ(test::keyed_value(recs, NFXB), "    " + std::to_string(c.after.size()));
    for (std::size_t k = 0; k < 3; ++k) {
      const std::string key = "HST  1FXB  " + std::to_string(k + 1);
      EXPECT_EQ(test::keyed_value(recs, key), k < c.after.size() ? c.after[k] : "<missing>") << key;
    }
    if (!c.shown.empty()) { EXPECT_TRUE(has(shown, c.shown)) << shown; }
  }
}

TEST_F(Sub, FixedBackgroundLimits) {
  std::vector<std::string> points(100, "     1.000      1.00      1.00");
  {
    OpenExperiment exp(background(points));
    EXPECT_TRUE(has(run("I\nX\n", [&] { EDTFXB(OpenExperiment::UNIT, "HST  1", "PNCR"); }),
                    " More than 100 background values not allowed\n"));
    EXPECT_EQ(exp.value(NFXB), "  100");
  }
  {
    OpenExperiment exp(file_of({rec(NFXB, "  150")}));
    EXPECT_TRUE(has(run("", [&] { EDTFXB(OpenExperiment::UNIT, "HST  1", "PNCR"); }),
                    " *** ERROR -   150 fixed background points is more than 100 - not changed\n"));
    EXPECT_EQ(exp.value(NFXB), "  150");
  }
}

TEST(FixedBackgroundKilled, LeavesThePointsAsTheyWere) {
  test::TempDir dir;
  const std::string path = dir.file("TEST.EXP");
  test::write_keyed(path, background({"    30.000    300.00      3.00", "    10.000    100.00      1.00"}));
  const std::string before = test::read_file(path);
  const test::RunResult r = test::run_killed_at(
      [&] {
        if (unit_open(11, path, FileStatus::Old, Access::Direct, 82) != IO_OK) return;
        EDTFXB(11, "HST  1", "PNTR");
      },
      "D 1\nI 5 50 5\nC 1 7 8 9\n", " Current background point at:");
  EXPECT_EQ(r.status, 128 + 9) << r.out;
  EXPECT_EQ(test::read_file(path), before);
}

}  // namespace
}  // namespace vorn
