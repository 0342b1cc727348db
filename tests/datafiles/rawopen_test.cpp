// The dialogue that names and opens a raw file.
#include <gtest/gtest.h>

#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/datafiles/rawfile.h"
#include "tests/datafiles/dialogue.h"
#include "tests/support/terminal.h"

namespace vorn {
namespace {

using test::in_order;

// The fixture writes a raw file with two 80-character records, a title and a BANK line, each ended
// by CR LF. OPNRAW prints the title back as the header.
class OpenRaw : public test::Terminal {
 protected:
  void SetUp() override {
    test::Terminal::SetUp();
    raw = dir.file("pattern.raw");
    test::write_file(raw, fit("Raw title", 80) + "\r\n" + fit("BANK 1 1 1 CONS 1 1 0 0 FXY", 80) + "\r\n");
  }
  void TearDown() override {
    // Closes any unit OPNRAW opened, so the next test can open unit 20 again.
    unit_close_all();
    test::Terminal::TearDown();
  }
  std::string raw;
};

TEST_F(OpenRaw, AsksUntilAFileIsConfirmed) {
  // An empty answer brings the help text, and a missing file is refused. "n" rejects the shown
  // header, and the empty answer after the second try takes the default Y.
  type("\n" + dir.file("none.raw") + "\n" + raw + "\nn\n" + raw + "\n\n");
  int unit = 20, asked = 0;
  std::string fname(66, ' ');
  OPNRAW(unit, 0, fname, asked);
  std::string s = take_screen();
  EXPECT_TRUE(in_order(s, {" This file must be in standard VORN powder data format\n",
                           "  $    - to enter DCL command\n", "  /    - for default (if any)\n",
                           "  QUIT - to quit program\n",
                           " ***** File " + dir.file("none.raw") + " does not exist *****\n",
                           " Header on file:\n " + fit("Raw title", 80) + "\n",
                           "Is this the correct file (<Y>/N/Q)?", " Header on file:\n",
                           "Is this the correct file (<Y>/N/Q)?"}));
  // asked is 1 because the name had to be asked.
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(fname, fit(raw, 66));
  EXPECT_TRUE(unit_is_open(unit));
  unit_close(unit);

  // the accepted name is the default now; "/" takes it
  type("/\ny\n");
  fname = blanks(66);
  OPNRAW(unit, 0, fname, asked);
  EXPECT_TRUE(in_order(screen(), {" Default filename:\n " + raw + "\n",
                                  " Enter raw histogram input file name (<?>,$,/,QUIT)\n", " Header on file:\n"}));
  EXPECT_EQ(fname, fit(raw, 66));
}

// The caller keeps the name in 66 characters: a longer one, or one with a control character,
// would name another file there; it is refused and the name asked again.
TEST_F(OpenRaw, ANameTheCallerCannotKeepIsAskedAgain) {
  std::string longer = raw;
  while (longer.size() <= 66) longer.insert(longer.rfind('/'), "/.");
  type(longer + "\n" + dir.file("pat\x1btern.raw") + "\n" + raw + "\n\n");
  int unit = 20, asked = 0;
  std::string fname(66, ' ');
  OPNRAW(unit, 0, fname, asked);
  EXPECT_TRUE(in_order(take_screen(),
                       {" *** The file name is longer than the 66 characters kept for it - try again ***\n",
                        " *** A file name cannot hold a control character (tab, escape and the like) - try again ***\n",
                        " Header on file:\n"}));
  EXPECT_EQ(fname, fit(raw, 66));
}

TEST_F(OpenRaw, GivenNameOpensWithoutQuestions) {
  // fname already holds a name, so OPNRAW opens it without a prompt and sets asked from -1 to 0.
  type("");
  int unit = 20, asked = -1;
  std::string fname = fit(raw, 66);
  OPNRAW(unit, 0, fname, asked);
  EXPECT_EQ(screen(), " Header on file:\n " + fit("Raw title", 80) + "\n");
  EXPECT_EQ(asked, 0);
  std::string rec;
  // Reading record 2 shows the unit was left open for record access.
  EXPECT_EQ(read_raw_record(unit, 2, rec), IO_OK);
}

TEST_F(OpenRaw, QuitAndAbortStopTheRun) {
  std::string fname(66, ' ');
  int unit = 20, asked = 0;
  type("QUIT\n");
  // QUIT at the name prompt and "q" at the confirmation each exit with status 0, printing their
  // own STOP message.
  EXPECT_EXIT(OPNRAW(unit, 0, fname, asked), testing::ExitedWithCode(0),
              "STOP Program stopped in OPNRAW statement executed");
  type(raw + "\nq\n");
  EXPECT_EXIT(OPNRAW(unit, 0, fname, asked), testing::ExitedWithCode(0), "STOP MORLAN aborted statement executed");
}

}  // namespace
}  // namespace vorn
