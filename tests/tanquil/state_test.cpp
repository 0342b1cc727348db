// The run state the commands leave behind for the plot, the table and the peak fit: units,
// constants, the set chosen and the weights.
#include <unistd.h>

#include <cmath>

#include <gtest/gtest.h>

#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/expfile/expfile.h"
#include "programs/tanquil/tanquil.h"
#include "tests/support/terminal.h"
#include "tests/tanquil/fixtures.h"

namespace vorn {
namespace {

// Each test runs inside the fixture's temporary directory with the kind files written there, and
// holds one TanquilRun that open() fills through the same file and bank steps the program runs, so
// the fields checked are those the commands leave.
class RunState : public test::Terminal {
 protected:
  void SetUp() override {
    Terminal::SetUp();
    char buf[4096];
    // If the working directory cannot be read, "/" is kept instead, so TearDown still has
    // somewhere to return to.
    old_ = getcwd(buf, sizeof buf) ? buf : "/";
    // Relative names such as "tof.raw" and the instrument file named inside it resolve only from
    // here.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    test::write_kinds(dir);
  }
  void TearDown() override {
    // Units and index slots are the process's: the next test starts with none held.
    unit_close(run.IRAW);
    CLOSEISAM(run.IINST, "KEEP");
    unit_close(run.IINST);
    if (chdir(old_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << old_;
    Terminal::TearDown();
  }
  // F and B as the program runs them: the raw file confirmed, its instrument file accepted.
  void open(const std::string& raw, const std::string& bank) {
    // Answers are queued before the calls because tanquil_file and tanquil_bank read them in this
    // order: raw name, two confirmations, then the bank number.
    type(raw + "\nY\nY\n" + bank + "\n");
    tanquil_file(run);
    tanquil_bank(run);
    // The prompts are discarded so that a later take_screen in a test shows only what its own
    // steps printed.
    take_screen();
  }
  TanquilRun run;

 private:
  std::string old_;
};

TEST_F(RunState, TimeOfFlightInMilliseconds) {
  std::vector<std::string> inst = test::TOF_INST;
  // The tests expect each constant divided by 1000 for milliseconds: 7000 gives DIFC 7, -2 gives
  // DIFA -0.002 and 10 gives ZERO 0.01.
  inst[2] = "INS  1 ICONS   7000.00     -2.00     10.00";
  inst[5] = "INS  1I ITYP    1    1.0050   20.0000";
  // With only A1 set, a type 1 spectrum is the constant 2, so the weight inside the limits is 1/2.
  inst.push_back("INS  1ICOFF1   0.200000E+01   0.000000E+00   0.000000E+00   0.000000E+00");
  test::write_keyed(dir.file("tof.prm"), inst);
  open("tof.raw", "1");
  EXPECT_EQ(run.IBANK, 1);
  EXPECT_EQ(run.ISET, 1);
  EXPECT_EQ(run.HTYPE, "PNTR");
  EXPECT_EQ(run.NCHAN, 10);
  EXPECT_FLOAT_EQ(run.DIFC, 7.0f);
  EXPECT_FLOAT_EQ(run.DIFA, -0.002f);
  EXPECT_FLOAT_EQ(run.ZERO, 0.01f);
  EXPECT_FLOAT_EQ(run.SINTH, std::sin(75.0f * static_cast<float>(M_PI) / 180.0f));
  EXPECT_FLOAT_EQ(run.X[0], 1.0f);
  EXPECT_FLOAT_EQ(run.Y[0], 500.0f) << "counts per microsecond";
  ASSERT_EQ(run.WINC.size(), 10u);
  // type 1 with A1 = 2: weight 1/2 from 1.005 ms on
  EXPECT_EQ(run.WINC[4], 0.0f);
  EXPECT_FLOAT_EQ(run.WINC[5], 0.5f);
  EXPECT_EQ(cols(run.PTITLE[0], 53, 64), " BANK ONE   ") << "value characters 2-13";
  EXPECT_EQ(trim_right(run.PTITLE[1]), " Bank no. =  1 Two-theta =   150.00");
}

TEST_F(RunState, BadNumbersOfASetReadAsZeroNotAsTheBankBefore) {
  std::vector<std::string> inst = test::TOF_INST;
  // The file now declares two sets, and set 2's ICONS and ITYP fields cannot be read as numbers.
  inst[0] = "INS   BANK      2";
  inst.push_back("INS  2 ICONS   7000.0x      0.00      0.00");
  inst.push_back("INS  2I ITYP    x    0.5000   20.0000");
  test::write_keyed(dir.file("tof.prm"), inst);
  test::write_keyed(dir.file("tof.raw"), test::raw_file("TOF pattern", "tof.prm",
                                                        {test::fxy_bank(1, 10, 1000, 1, 500),
                                                         test::fxy_bank(2, 10, 2000, 1, 500)}));
  open("tof.raw", "1");
  ASSERT_FLOAT_EQ(run.DIFC, 7.0f);
  type("2\n");
  tanquil_bank(run);
  const std::string shown = take_screen();
  EXPECT_EQ(run.IBANK, 2);
  // DIFC was 7 for bank 1; the unreadable record must leave zero, not that value.
  EXPECT_EQ(run.DIFC, 0.0f);
  EXPECT_EQ(run.TTH, 0.0f) << "no BNKPAR record";
  EXPECT_EQ(run.ITYP, 0);
  EXPECT_EQ(run.TMAX, 0.0f);
  EXPECT_EQ(run.WINC, std::vector<float>(10, 0.0f));
  EXPECT_NE(shown.find(" *** Instrument parameter record INS  2 ICONS does not read"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" *** Instrument parameter record INS  2I ITYP does not read"), std::string::npos) << shown;
}

TEST_F(RunState, ScanInDegreesThenEnergiesWithoutItsZero) {
  open("cw.raw", "2");
  EXPECT_EQ(run.IBANK, 2);
  EXPECT_EQ(run.ISET, 1) << "the only set serves every scan";
  EXPECT_EQ(run.WHAT, "scan");
  EXPECT_FLOAT_EQ(run.X[0], 20.0f);
  EXPECT_FLOAT_EQ(run.ZERO, 0.02f);
  EXPECT_FLOAT_EQ(run.WAVE1, 1.5406f);
  EXPECT_FLOAT_EQ(run.WAVE2, 1.5444f);
  EXPECT_FLOAT_EQ(run.KRATIO, 0.5f);
  // The second file holds an energy-dispersive bank, so the same steps replace the scan's
  // constants.
  type("ed.raw\nY\nY\n1\n");
  tanquil_file(run);
  tanquil_bank(run);
  take_screen();
  EXPECT_EQ(run.HTYPE, "PXER");
  EXPECT_EQ(run.WHAT, "bank");
  EXPECT_FLOAT_EQ(run.WAVE1, 10.0f) << "the detector 2-theta";
  EXPECT_EQ(run.ZERO, 0.0f) << "no zero point carried over from the scan";
  EXPECT_EQ(run.IPOLA, 1);
  EXPECT_FLOAT_EQ(run.X[0], 20.0f) << "keV as read";
}

TEST_F(RunState, NoBankWhenTheAnswerIsZero) {
  open("tof.raw", "1");
  // An answer of 0 clears both the bank and the set chosen before.
  type("0\n");
  tanquil_bank(run);
  take_screen();
  EXPECT_EQ(run.IBANK, 0);
  EXPECT_EQ(run.ISET, 0);
}

}  // namespace
}  // namespace vorn
