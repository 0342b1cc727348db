// Instrument parameter files: the open dialogue and the list of parameter sets.
#include <gtest/gtest.h>

#include "lib/base/os.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/datafiles/instfile.h"
#include "lib/datafiles/rawfile.h"
#include "lib/expfile/expfile.h"
#include "tests/datafiles/dialogue.h"
#include "tests/support/terminal.h"

namespace vorn {
namespace {

using test::in_order;

// Fixture over test::Terminal, whose type and take_screen calls are used here to feed replies and
// read what was shown; it adds a teardown that closes keyed files and a helper that lists the
// parameter sets of a file.
class Instrument : public test::Terminal {
 protected:
  void TearDown() override {
    // Every unit from 11 to 90 that TESTISAM reports as a keyed file is closed with KEEP before
    // unit_close_all and the base teardown, so a test that fails midway still leaves no keyed file
    // open for the next one.
    for (int u = 11; u <= 90; ++u)
      if (TESTISAM(u)) CLOSEISAM(u, "KEEP");
    unit_close_all();
    test::Terminal::TearDown();
  }
  // List the sets of a keyed file written from lines.
  std::string list(const std::vector<std::string>& lines, int nbank, const char* htype) {
    test::write_keyed(dir.file("inst.prm"), lines);
    int unit = 20, ierr = -1;
    OPNDAF(unit, dir.file("inst.prm"), ierr);
    EXPECT_EQ(ierr, 0);
    // Discards whatever OPNDAF printed, so the string returned below holds only the lines INSBNK
    // writes.
    take_screen();
    INSBNK(unit, nbank, htype);
    return take_screen();
  }
};

// Set 2 is missing, set 3 has a DIFC of 0 and is reported as missing too, and sets 4 and 5 are
// listed although nbank is 3.
TEST_F(Instrument, TimeOfFlightSetsWithGapsAndNoData) {
  std::string out = list({"INS  1 ICONS   7000.00     -3.00      1.00", "INS  1BNKPAR    2.0000   150.000",
                          "INS  3 ICONS      0.00      0.00      0.00", "INS  3BNKPAR    2.0000    90.000",
                          "INS  4 ICONS   5000.50      0.00      0.00", "INS  4BNKPAR    2.0000     90.00",
                          "INS  5 ICONS   3000       0.00      0.00", "INS  5BNKPAR    2.0000     30"},
                         3, "PNT ");
  EXPECT_EQ(out,
            " Available banks of data:\n"
            " Bank  1 DIFC =    7000.00 2-theta =    150.000\n"
            " No instrument data available for bank  2\n"
            " No instrument data available for bank  3\n"  // DIFC 0 despite its BNKPAR
            " Bank  4 DIFC =    5000.50 2-theta =     90.000\n"
            " Bank  5 DIFC =    3000.00 2-theta =     30.000\n");
  // fewer sets than announced: every number up to 99 is tried
  out = list({"INS  1 ICONS   7000.00", "INS  1BNKPAR    2.0000   150.000"}, 3, "PNT ");
  std::vector<std::string> ls = test::lines(out);
  // One heading line and one line for each set number from 1 to 99 make 100 lines.
  ASSERT_EQ(ls.size(), 100u);
  EXPECT_EQ(ls.back(), " No instrument data available for bank 99");
}

// For PNT a set is complete only with both its ICONS and BNKPAR records, while for PXC the ICONS
// record alone is enough; a missing record leaves its fields at zero in the text.
TEST_F(Instrument, ConstantsLineIsCompleteOnlyWithEveryRecordOfItsType) {
  test::write_keyed(dir.file("inst.prm"),
                    {"INS  1 ICONS   7000.00", "INS  1BNKPAR    2.0000   150.000", "INS  2 ICONS   7000.00",
                     "INS  3BNKPAR    2.0000   150.000", "INS  4 ICONS   1.54060   1.54440"});
  int unit = 20, ierr = -1;
  OPNDAF(unit, dir.file("inst.prm"), ierr);
  ASSERT_EQ(ierr, 0);
  struct {
    int set;
    const char* htype;
    bool complete;
    const char* text;
  } cases[] = {
      {1, "PNT ", true, " Bank  1 DIFC =    7000.00 2-theta =    150.000"},
      {2, "PNT ", false, " Bank  2 DIFC =    7000.00 2-theta =      0.000"},  // no BNKPAR
      {3, "PNT ", false, " Bank  3 DIFC =       0.00 2-theta =    150.000"},  // no ICONS
      {4, "PXC ", true, " Bank  4 Lambda-1 =    1.54060 Lambda-2 =    1.54440 Polariz. =    0.00000"},
      {5, "PXC ", false, " Bank  5 Lambda-1 =    0.00000 Lambda-2 =    0.00000 Polariz. =    0.00000"},
      {100, "PXC ", false, ""},  // not a set number: no key is built from it
      {0, "PNT ", false, ""},
  };
  for (const auto& c : cases) {
    // The prefix and number passed here start the text, as in " Bank  1".
    IconsLine line = icons_line(unit, c.set, c.htype, " Bank ", c.set);
    EXPECT_EQ(line.complete, c.complete) << c.set;
    EXPECT_EQ(line.text, c.text) << c.set;
  }
}

// Each histogram type reads different fields of the ICONS record: PNC one wavelength, PXC two
// wavelengths and a polarization, PXE a 2-theta and a polarization.
TEST_F(Instrument, ConstantWavelengthAndEnergySets) {
  struct {
    const char* htype;
    const char* icons;
    const char* line;
  } cases[] = {
      {"PNC ", "INS  1 ICONS   1.59400              0.000", " Bank  1 Lambda =    1.59400"},
      {"PXC ", "INS  1 ICONS   1.54056   1.54439     0.000               0.500    0    0.5000",
       " Bank  1 Lambda-1 =    1.54056 Lambda-2 =    1.54439 Polariz. =    0.50000"},
      {"PXE ", "INS  1 ICONS    12.500                                 0.950    0",
       " Bank  1 2-Theta =   12.50000 Polariz. =    0.95000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(list({c.icons}, 1, c.htype), std::string(" Available banks of data:\n") + c.line + "\n") << c.htype;
    // list reopens inst.prm on unit 20 for each case, so the keyed file of the case before must be
    // closed first.
    for (int u = 11; u <= 90; ++u)
      if (TESTISAM(u)) CLOSEISAM(u, "KEEP");
  }
}

TEST_F(Instrument, NamesAskedDefaultsAndRefusals) {
  test::write_keyed(dir.file("test.exp"), {"INS   BANK      1"});
  test::write_keyed(dir.file("test.EXP"), {"INS   BANK      1"});
  // Four replies in turn: test.EXP is refused as an experiment file, none.prm is not found, ?
  // shows the help lines, and test.exp, with the same content, is taken.
  type(dir.file("test.EXP") + "\n" + dir.file("none.prm") + "\n?\n" + dir.file("test.exp") + "\n");
  int unit = 20;
  // An all-blank name means there is no current file, so none is offered and the question comes at
  // once.
  std::string fname(66, ' ');
  OPNINST(unit, 0, 0, fname, "POWDER");
  EXPECT_TRUE(in_order(
      take_screen(),
      {" Enter POWDER instrument parameter file name (<?>,$,", "QUIT)\n",
       " ERROR - You cannot use an experiment file as an instrument parameter file - try again\n",
       " The file was not found.\n", " This file must be in standard VORN format\n",
       "  $    - to run system command\n", "  /    - for default (if any)\n", "  QUIT - to exit from program\n"}));
  EXPECT_EQ(fname, fit(dir.file("test.exp"), 66));
  std::string v;
  // The opened unit reads as a keyed file: the BANK record written into test.exp is found.
  EXPECT_EQ(read_exact(unit, "INS   BANK  ", v), 0);
  CLOSEISAM(unit, "KEEP");

  // the name opened is the default: "/" takes it with no further question
  type("/\n");
  fname = blanks(66);
  // fname is blank again, yet the name accepted above is shown as the default and taken by the /
  // reply.
  OPNINST(unit, 0, 0, fname, "POWDER");
  EXPECT_TRUE(in_order(take_screen(), {" Default instrument file name:\n " + dir.file("test.exp") + "\n",
                                       " Enter POWDER instrument parameter file name (<?>,$,/,QUIT)\n"}));
  EXPECT_EQ(fname, fit(dir.file("test.exp"), 66));
  EXPECT_TRUE(unit_is_open(unit));
}

TEST_F(Instrument, CurrentFileOfferedFirst) {
  test::write_keyed(dir.file("a.prm"), {"INS   BANK      1"});
  // An empty reply takes the Y default and opens the current file.
  type("\n");
  int unit = 20;
  std::string fname = fit(dir.file("a.prm"), 66);
  OPNINST(unit, 0, 0, fname, "POWDER");
  EXPECT_TRUE(in_order(take_screen(), {" The current instrument parameter file is\n " + dir.file("a.prm") + "\n",
                                       "Do you wish to use it (<Y>/N)?"}));
  EXPECT_TRUE(unit_is_open(unit));
  unit_close(unit);
  // a current name that does not exist: reported, then asked; a new name may be created
  type(dir.file("new.prm") + "\n");
  fname = fit(dir.file("gone.prm"), 66);
  // Here the second argument is 1 and the current name does not exist.
  OPNINST(unit, 1, 0, fname, "POWDER");
  EXPECT_TRUE(in_order(take_screen(), {" The file:\n " + dir.file("gone.prm") + "\n  was not found\n"}));
  // The typed name did not exist either: it is created empty and comes back in fname.
  EXPECT_EQ(os_file_size(dir.file("new.prm")), 0);
  EXPECT_EQ(fname, fit(dir.file("new.prm"), 66));
}

TEST_F(Instrument, QuitAndMissingFileStopTheRun) {
  int unit = 20;
  std::string fname(66, ' ');
  // The reply QUITTING stops the program with exit code 0, so the call runs in a child process
  // under EXPECT_EXIT.
  type("QUITTING\n");
  EXPECT_EXIT(OPNINST(unit, 0, 0, fname, "POWDER"), testing::ExitedWithCode(0),
              "STOP Program stopped in OPNINST statement executed");
}

}  // namespace
}  // namespace vorn
