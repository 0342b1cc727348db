// Default records of powder histograms and histogram-phase pairs.
#include <gtest/gtest.h>

#include "editors/common/hstsel.h"
#include "tests/histogram/experiment.h"

namespace vorn {
namespace {

using test::OpenExperiment;

// Body of a PREFO1 record without its final five-column damping field; the tests append the
// damping text they expect to it.
const std::string PREFO = "   1.00000   1.00000   0.00000   0.00000   1.00000   NN";
// Coefficient records hold at most four values, so histogram 1's six coefficients fill COEF1 and
// COEF2, and histogram 2's five fill COEF1 and COEF3.
const std::string COEF1 = "  0.100000E+01  0.200000E+01  0.300000E+01  0.400000E+01";
const std::string COEF2 = "  0.500000E+01  0.600000E+01";
const std::string COEF3 = "  0.700000E+01";

// One magnetic phase; histograms of X-ray, neutron and time-of-flight powder data and a
// neutron single crystal. Histogram 3 has only the histogram's own profile header.
std::vector<std::string> fixture(const std::string& phase_type, const std::vector<std::string>& extra) {
  // Histograms 1 and 2 give their profile header as set 1 ("PRCF1"), histogram 3 only as its own
  // "PRCF " header, and histogram 4, of type SNC, has no profile records; the phase type goes in
  // the first NPHAS column.
  std::vector<std::string> lines = {
      "     VERSION     6",
      " EXPR  NHST     4",
      " EXPR  HTYP1  PXCR PNCR PNTR SNC ",
      " EXPR NPHAS " + std::string(4, ' ') + phase_type + "    0    0    0    0    0    0    0    0",
      "HST  1 ICONS  1.540500  1.544300  0.000000    0.0000    0.0000   0.50000",
      "HST  1PRCF1     2    6   0.01000    0YNNNNN",
      "HST  1PRCF11" + COEF1,
      "HST  1PRCF12" + COEF2,
      "HST  2 ICONS  1.594000  0.000000  0.000000",
      "HST  2PRCF1     1    5   0.00200    0NNNNN",
      "HST  2PRCF11" + COEF1,
      "HST  2PRCF12" + COEF3,
      "HST  3PRCF      3    0   0.00500    0",
      "HST  3PRCF 1" + COEF3,
      "HST  3MNREF    12   2.50000",
  };
  // Extra records go in before the ZZZZZZZZZZZZ record, which is pushed last so it stays the final
  // line.
  lines.insert(lines.end(), extra.begin(), extra.end());
  lines.push_back("ZZZZZZZZZZZZ");
  return lines;
}

// Pair (1,1) already set up, with damping text "    3".
const std::vector<std::string> PAIR_1_1 = {"HAP1 1PRCF      2    6   0.01000    3YNNNNN",
                                           "HAP1 1PREFO1" + PREFO + "    3"};

// Reads the records once and compares each wanted key; an absent key reads as "<missing>", which
// callers use to check that nothing was written.
void expect_values(const OpenExperiment& exp, const std::vector<std::pair<std::string, std::string>>& want) {
  const std::vector<std::string> recs = exp.records();
  for (const auto& [key, value] : want) EXPECT_EQ(test::keyed_value(recs, key), value) << "'" << key << "'";
}

TEST(Hstdef, HistogramDefaultsByType) {
  // Phase type 2 is the magnetic case, and the extra pair (1,1) lets the test see that an existing
  // pair is left alone.
  OpenExperiment exp(fixture("2", PAIR_1_1));
  HSTDEF(OpenExperiment::UNIT);
  const std::string phases = "    2    0    0    0    0    0    0    0    0";
  // The X-ray histogram 1 gets CHI 0 and an OMEGA with a Y flag, the neutron and time-of-flight
  // ones CHI 90 and a bare OMEGA; each ICONR copies the text after the ICONS key, so histogram 3,
  // which has no ICONS, gets an empty one.
  expect_values(exp, {
                         {"HST  1BAKGD ", "    2    3    Y    0    Y"},
                         {"HST  2BAKGD ", "    2    3    Y    0    Y"},
                         {"HST  3BAKGD ", "    4    4    Y    0    Y"},
                         {"HST  1CHI   ", "    0.0000"},
                         {"HST  2CHI   ", "   90.0000"},
                         {"HST  3CHI   ", "   90.0000"},
                         {"HST  1OMEGA ", "    0.0000    Y"},
                         {"HST  2OMEGA ", "    0.0000"},
                         {"HST  3OMEGA ", "    0.0000"},
                         {"HST  3BAKGD1", "   0.100000E+01"},
                         {"HST  3ABSCOR", "   0.000000E+00   0.000000E+00    N    0"},
                         {"HST  3HSCALE", "   1.000000E+00    Y    0"},
                         {"HST  3 NPHAS", phases},
                         {"HST  3 EPHAS", "    0    0    0    0    0    0    0    0    0    Y"},
                         {"HST  3PHI   ", "    0.0000"},
                         {"HST  3DETAZM", "    0.0000"},
                         {"HST  1 ICONR", "  1.540500  1.544300  0.000000    0.0000    0.0000   0.50000"},
                         {"HST  2 ICONR", "  1.594000  0.000000  0.000000"},
                         {"HST  3 ICONR", ""},
                         // Magnetic limits for neutron histograms only, an existing one kept.
                         {"HST  1MNREF ", "<missing>"},
                         {"HST  2MNREF ", "    0   1.00000"},
                         {"HST  3MNREF ", "   12   2.50000"},
                         {"HST  4MNREF ", "    0   1.00000"},
                         // The single crystal gets nothing else.
                         {"HST  4BAKGD ", "<missing>"},
                         {"HST  4CHI   ", "<missing>"},
                         {"HST  4 ICONR", "<missing>"},
                         {"HAP1 4PRCF  ", "<missing>"},
                     });
}

TEST(Hstdef, PairRecordsTakeTheDampingTextOfTheLastExistingPair) {
  // The same expectations run with and without pair (1,1), since the damping text of new PREFO1
  // records comes from the last existing pair, or "    0" when there is none.
  for (bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "pair (1,1) exists" : "no pair yet");
    OpenExperiment exp(fixture("1", existing ? PAIR_1_1 : std::vector<std::string>{}));
    HSTDEF(OpenExperiment::UNIT);
    const std::string damp = existing ? "    3" : "    0";
    // A pair's PRCF header keeps only the first three fields of the histogram's header, e.g. "
    // 1    5   0.00200" from "    1    5   0.00200    0NNNNN", and each coefficient record is
    // copied under the pair's own key.
    std::vector<std::pair<std::string, std::string>> want = {
        // Set 1 of histogram 2; histogram 3's own header with NCOF 0 still gives one record.
        {"HAP1 2PRCF  ", "    1    5   0.00200"},
        {"HAP1 2PRCF 1", COEF1},
        {"HAP1 2PRCF 2", COEF3},
        {"HAP1 2PRCF 3", "<missing>"},
        {"HAP1 3PRCF  ", "    3    0   0.00500"},
        {"HAP1 3PRCF 1", COEF3},
        {"HAP1 3PRCF 2", "<missing>"},
    };
    // Histograms 2 and 3 have no pairs in the fixture, so in both runs they get the full set of
    // phase defaults.
    for (const char* pair : {"HAP1 2", "HAP1 3"}) {
      const std::string p = pair;
      want.insert(want.end(), {{p + "PHSFR ", "     1.0000        N    0"},
                               {p + "EXTPOW", "    0.00000E+00    N    0"},
                               {p + "RADDAM", "    0.00000E+00    N    0      0.00"},
                               {p + "NAXIS ", "    1"},
                               {p + "PREFO1", PREFO + damp},
                               {p + " ZONE ", "    0    0    0    0"}});
    }
    // The existing pair keeps its header with its flags and gets no PHSFR, so a pair with a PRCF
    // header is skipped as a whole.
    if (existing) {
      want.insert(want.end(), {{"HAP1 1PRCF  ", "    2    6   0.01000    3YNNNNN"}, {"HAP1 1PHSFR ", "<missing>"}});
    } else {
      // Without that pair, pair (1,1) is built from histogram 1's set 1, whose six coefficients
      // need two records.
      want.insert(want.end(), {{"HAP1 1PRCF  ", "    2    6   0.01000"},
                               {"HAP1 1PRCF 1", COEF1},
                               {"HAP1 1PRCF 2", COEF2},
                               {"HAP1 1PREFO1", PREFO + damp}});
    }
    // A nuclear phase only: no magnetic limits are added.
    want.push_back({"HST  2MNREF ", "<missing>"});
    expect_values(exp, want);
  }
}

TEST(Hstdef, OnlyMissingGroupsAreWritten) {
  // A pair that lost its header gets all its defaults again; a histogram with a background
  // keeps it and gets only the angles.
  OpenExperiment exp(fixture("1", {"HAP1 1PHSFR      0.5000        Y    0", "HST  2BAKGD     2    5    N    0    Y"}));
  HSTDEF(OpenExperiment::UNIT);
  // The pair's PHSFR is overwritten with the default 1.0; histogram 2's BAKGD stays as it was and
  // gets no BAKGD1 or NPHAS, yet CHI is still written.
  expect_values(exp, {
                         {"HAP1 1PHSFR ", "     1.0000        N    0"},
                         {"HST  2BAKGD ", "    2    5    N    0    Y"},
                         {"HST  2BAKGD1", "<missing>"},
                         {"HST  2 NPHAS", "<missing>"},
                         {"HST  2CHI   ", "   90.0000"},
                     });
}

TEST(Hstdef, SecondRunChangesNothing) {
  OpenExperiment exp(fixture("2", PAIR_1_1));
  HSTDEF(OpenExperiment::UNIT);
  // The whole file text is compared, so any record added, removed or reformatted by the second run
  // fails the test.
  const std::string first = test::read_file(exp.path());
  HSTDEF(OpenExperiment::UNIT);
  // " ICONR" and "MNREF " are rewritten in place with their own values.
  EXPECT_EQ(test::read_file(exp.path()), first);
}

TEST(Hstdef, CoefficientCountIsClippedToTheRecordFamily) {
  // A count beyond 36 copies the nine records that can exist; a negative one still copies one.
  struct Case {
    std::string count;
    int records;
  };
  // One record holds four coefficients, so the record count is the coefficient count divided by
  // four and rounded up, then held between one and nine: 33 gives 9, 32 gives 8, 99 gives 9 and -5
  // gives 1.
  for (const Case& c : {Case{"   99", 9}, Case{"   -5", 1}, Case{"   36", 9}, Case{"   33", 9}, Case{"   32", 8}}) {
    SCOPED_TRACE(c.count);
    // A single X-ray powder histogram whose set-1 header carries the count under test; all nine
    // coefficient records exist, so only the count limits how many are copied.
    std::vector<std::string> lines = {" EXPR  NHST     1", " EXPR  HTYP1  PXC ", " EXPR NPHAS     1",
                                      "HST  1PRCF1     1" + c.count};
    for (int k = 1; k <= 9; ++k) lines.push_back("HST  1PRCF1" + std::to_string(k) + COEF1);
    test::TempDir dir;
    test::write_keyed(dir.file("CNT.EXP"), lines);
    // Here HSTDEF runs in a separate driver process, with the experiment file named in its
    // argument and the temporary directory as its working directory.
    test::RunResult r = test::run(test::bin("histogram_driver"), {"hstdef:CNT.EXP"}, "", dir.path(), {}, 20);
    // The driver's output is shown on failure; reading the file back only makes sense after a
    // clean exit.
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> recs = test::read_keyed(dir.file("CNT.EXP"));
    // Records 1 up to the expected number must hold COEF1, and the rest must be absent.
    for (int k = 1; k <= 9; ++k)
      EXPECT_EQ(test::keyed_value(recs, "HAP1 1PRCF " + std::to_string(k)), k <= c.records ? COEF1 : "<missing>") << k;
  }
}

TEST(Hstdef, MissingProfileRecordsStopTheRun) {
  struct Case {
    std::vector<std::string> lines;
    std::string key;
  };
  // The first case has no profile header at all; the second declares five coefficients but gives
  // only the first record, so the second record is the one reported.
  const Case cases[] = {
      {{" EXPR  NHST     1", " EXPR  HTYP1  PXC ", " EXPR NPHAS     1"}, "HST  1PRCF"},  // trailing blanks are dropped from the key shown
      {{" EXPR  NHST     1", " EXPR  HTYP1  PXC ", " EXPR NPHAS     1", "HST  1PRCF1     1    5",
        "HST  1PRCF11" + COEF1},
       "HST  1PRCF 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    test::TempDir dir;
    test::write_keyed(dir.file("BAD.EXP"), c.lines);
    test::RunResult r = test::run(test::bin("histogram_driver"), {"hstdef:BAD.EXP"}, "", dir.path(), {}, 20);
    // A missing record ends the driver with status 1 and a single line on standard output, with
    // nothing on standard error.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, " ISAM record with KEY = \"" + c.key + "\" has problems.\n");
    EXPECT_EQ(r.err, "");
    // Nothing of the pair is left behind for a later run to take as complete.
    EXPECT_EQ(test::keyed_value(test::read_keyed(dir.file("BAD.EXP")), "HAP1 1PRCF  "), "<missing>");
  }
}

}  // namespace
}  // namespace vorn
