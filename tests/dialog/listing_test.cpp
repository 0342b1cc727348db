/*
 * Tests the banner (PRGBNR), listing page counting (CNTLIN and PAGHDR through the shared LSTCOM)
 * and small platform services: environment values, system name, dates and free unit numbers.
 * Banners carry the time of the run, so masked() swaps the date for '#' before comparing. Listing
 * headers are checked against DATE20 in place of a fixed text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "tests/support/terminal.h"
#include "tests/support/support.h"

namespace vorn {
namespace {

// DATE24 matches a 24-character stamp such as "Mon Jan  5 09:03:07 2024". DATE20 is the same stamp
// without the weekday.
const std::regex DATE24("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}");
const std::regex DATE20("[A-Z][a-z]{2} [ 1-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}");

// The banner with its distribution date replaced by '#'.
std::string masked(std::string text) {
  const std::string mark = "Distributed on ";
  std::size_t at = text.find(mark);
  // A banner without the mark, or too short to hold a 24-character date after it, is returned
  // unchanged. The test's own comparison then shows the difference.
  if (at == std::string::npos || at + mark.size() + 24 > text.size()) return text;
  std::string date = text.substr(at + mark.size(), 24);
  EXPECT_TRUE(std::regex_match(date, DATE24)) << date;
  text.replace(at + mark.size(), 24, std::string(24, '#'));
  return text;
}

const char* const CREDITS =
    "\n"
    "        |---------------------------------------------------------------|\n"
    "        |   VORN: crystal structure refinement from diffraction data    |\n"
    "        |         Powder and single-crystal, X-ray and neutron          |\n"
    "        |         Written and maintained by the VORN developers         |\n"
    "        |                                                               |\n"
    "        |       Report problems with the experiment file you used       |\n"
    "        |---------------------------------------------------------------|\n"
    "\n";

TEST(Banner, ProgramPrintsItsBannerForATitle) {
  test::TempDir dir;
  auto r = test::run(test::bin("dialog_driver"), {"banner:DOVRALT:A non-menu driven routine to edit .EXP files"}, "",
                     dir.path(), {{"LENPAGE", ""}});
  EXPECT_EQ(r.status, 0);
  // The frame is two columns wider than its longest line. Here that line is the 44-character
  // description, so there are 46 dashes, centred in 80 columns behind 16 blanks.
  EXPECT_EQ(masked(r.out), std::string("\n") +
                               "                |----------------------------------------------|\n"
                               "                |        Program DOVRALT Version Linux         |\n"
                               "                | A non-menu driven routine to edit .EXP files |\n"
                               "                |   Distributed on ########################    |\n"
                               "                |----------------------------------------------|\n" +
                               CREDITS);
}

using BannerWidth = test::Terminal;

TEST_F(BannerWidth, ShortAndLongDescriptions) {
  PRGBNR(6, "TANQUIL", "First line|Second line");
  // Here the longest line is the 41-character "Distributed on" line, so the frame starts after 19
  // blanks. A 10-character segment gets 16 blanks before and 15 after, so the odd blank goes to
  // the left.
  std::string frame19 = std::string(19, ' ') + "|";
  EXPECT_EQ(masked(take_screen()), "\n" + frame19 + std::string(41, '-') + "|\n" +
                                       frame19 + "      Program TANQUIL Version Linux      |\n" +
                                       frame19 + std::string(16, ' ') + "First line" + std::string(15, ' ') + "|\n" +
                                       frame19 + std::string(15, ' ') + "Second line" + std::string(15, ' ') + "|\n" +
                                       frame19 + " Distributed on ######################## |\n" +
                                       frame19 + std::string(41, '-') + "|\n" + CREDITS);
  // The program name is kept in 8 characters and the version in 6, both blank-padded.
  EXPECT_EQ(LSTCOM.PRGNAM, "TANQUIL ");
  EXPECT_EQ(LSTCOM.VERSN, "Linux ");

  // A segment longer than 75 characters: widest frame, its first 76 characters shown.
  std::string longseg;
  for (int i = 0; i < 80; ++i) longseg += static_cast<char>('a' + i % 26);
  PRGBNR(6, "X", "|" + longseg);
  std::vector<std::string> lines = test::lines(take_screen());
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[3], " |" + std::string(77, ' ') + "|");  // the empty first segment
  EXPECT_EQ(lines[4], " | " + longseg.substr(0, 76) + "|");
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(lines[static_cast<std::size_t>(i)].size(), 80u) << i;
}

// Each test starts from a reset LSTCOM and a new listing file on unit 21. listing() closes the
// unit before reading, so the file holds everything written.
class Pages : public ::testing::Test {
 protected:
  void SetUp() override {
    LSTCOM = LstCom{};
    ASSERT_EQ(unit_open(UNIT, dir.file("list.lst"), FileStatus::New, Access::Sequential), IO_OK);
  }
  void TearDown() override { unit_close(UNIT); }
  std::vector<std::string> listing() {
    unit_close(UNIT);
    return test::lines(test::read_file(dir.file("list.lst")));
  }
  static constexpr int UNIT = 21;
  test::TempDir dir;
};

TEST_F(Pages, HeaderFollowsTheLinesThatFilledThePage) {
  // With 5 lines to a page, asking for 6 forces a new page. The header and its blank line add 2,
  // giving 8. The next line again overflows (8+1 > 5), giving 1+2 = 3. With 60 lines to a page,
  // 3+1 fits, so there is no new page and the count stays at page 2.
  LSTCOM.LENPG = 5;
  LSTCOM.TITLE = fit("Garnet at 4 K", 66);
  LSTCOM.PRGNAM = "TESTPROG";
  LSTCOM.VERSN = "Linux ";
  int newpg = -1;
  CNTLIN(UNIT, 6, newpg);
  EXPECT_EQ(newpg, 1);
  EXPECT_EQ(LSTCOM.NLINE[UNIT], 8);
  CNTLIN(UNIT, 1, newpg);
  EXPECT_EQ(newpg, 1);
  EXPECT_EQ(LSTCOM.NLINE[UNIT], 3);
  LSTCOM.LENPG = 60;
  CNTLIN(UNIT, 1, newpg);
  EXPECT_EQ(newpg, 0);
  EXPECT_EQ(LSTCOM.NPAGE[UNIT], 2);

  std::vector<std::string> l = listing();
  ASSERT_EQ(l.size(), 4u);
  for (int page = 1; page <= 2; ++page) {
    const std::string& h = l[static_cast<std::size_t>(2 * page - 2)];
    // The header is 121 characters. It holds the '1' page-feed mark, the 66-character title, 25
    // characters of program and version, the 20-character date and " Page   N".
    ASSERT_EQ(h.size(), 121u);
    EXPECT_EQ(h.substr(0, 92), "1" + fit("Garnet at 4 K", 66) + " TESTPROG Version Linux  ");
    EXPECT_TRUE(std::regex_match(h.substr(92, 20), DATE20)) << h;
    EXPECT_EQ(h.substr(112), " Page   " + std::to_string(page));
    EXPECT_EQ(l[static_cast<std::size_t>(2 * page - 1)], "");
  }
}

TEST_F(Pages, UnitsOutsideTheTableAreNotCounted) {
  LSTCOM.LENPG = 1;
  // Units 0, negative numbers, 100 and 1000 lie outside the counters. CNTLIN reports no new page
  // for them, and neither call changes any counter.
  for (int unit : {0, -3, 100, 1000}) {
    int newpg = -1;
    CNTLIN(unit, 5, newpg);
    EXPECT_EQ(newpg, 0) << unit;
    PAGHDR(unit);
  }
  LstCom fresh;
  EXPECT_TRUE(std::equal(std::begin(LSTCOM.NLINE), std::end(LSTCOM.NLINE), std::begin(fresh.NLINE)));
  EXPECT_TRUE(std::equal(std::begin(LSTCOM.NPAGE), std::end(LSTCOM.NPAGE), std::begin(fresh.NPAGE)));
}

TEST_F(Pages, PageLengthFromLenpage) {
  const struct {
    const char* value;  // nullptr: not set
    int lenpg;
  } cases[] = {{nullptr, 60}, {"5", 5}, {"100", 10}, {"ab", 60}, {"0", 60}, {"   ", 60}};
  for (auto& c : cases) {
    if (c.value) {
      setenv("LENPAGE", c.value, 1);
    } else {
      unsetenv("LENPAGE");
    }
    // LENPG starts at -1 so the check proves that PRGBNR set it.
    LSTCOM.LENPG = -1;
    PRGBNR(UNIT, "P", "d");
    EXPECT_EQ(LSTCOM.LENPG, c.lenpg) << (c.value ? c.value : "(unset)");
  }
  // Unset so later tests see the default page length.
  unsetenv("LENPAGE");
}

TEST(Services, EnvironmentValues) {
  setenv("VORN_DIALOG_T", "abc def", 1);
  std::string v(10, 'x');
  // Trailing blanks in the name are ignored. The value is blank-padded to the field, and the
  // return is the number of characters kept, here 10. A 3-character field cuts it to "abc" and
  // returns 3. An all-blank or unset value returns 0, and the unset case blanks the field.
  EXPECT_EQ(GETENVAL("VORN_DIALOG_T  ", v), 10);
  EXPECT_EQ(v, "abc def   ");
  std::string shorter(3, ' ');
  EXPECT_EQ(GETENVAL("VORN_DIALOG_T", shorter), 3);
  EXPECT_EQ(shorter, "abc");
  setenv("VORN_DIALOG_T", "   ", 1);
  EXPECT_EQ(GETENVAL("VORN_DIALOG_T", v), 0);
  unsetenv("VORN_DIALOG_T");
  EXPECT_EQ(GETENVAL("VORN_DIALOG_T", v), 0);
  EXPECT_EQ(v, std::string(10, ' '));
}

TEST(Services, PlatformTextAndDates) {
  std::string six(6, 'x'), three(3, 'x');
  GETSYSNM(six);
  GETSYSNM(three);
  EXPECT_EQ(six, "Linux ");
  EXPECT_EQ(three, "Lin");
  EXPECT_TRUE(std::regex_match(GETDATIM(), DATE20)) << GETDATIM();
  std::string date;
  PRGDATE(date);
  EXPECT_TRUE(std::regex_match(date, DATE24)) << date;
}

TEST(Services, FreeUnits) {
  test::TempDir dir;
  const struct {
    int start, found;
  } cases[] = {{5, 11}, {30, 30}, {40, 40}, {91, 11}, {-1, 11}};
  for (auto& c : cases) {
    int u = c.start;
    FNDUNIT(u);
    EXPECT_EQ(u, c.found) << c.start;
  }
  ASSERT_EQ(unit_open(30, dir.file("a"), FileStatus::New, Access::Sequential), IO_OK);
  ASSERT_EQ(unit_open(31, dir.file("b"), FileStatus::New, Access::Sequential), IO_OK);
  int u = 30;
  // Units 30 and 31 are open, so the search from 30 passes over both to 32.
  FNDUNIT(u);
  EXPECT_EQ(u, 32);
  unit_close(30);
  unit_close(31);
}

}  // namespace
}  // namespace vorn
