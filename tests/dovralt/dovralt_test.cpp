// DOVRALT as a user runs it: a scratch directory, arguments and typed answers, the files left.
#include <algorithm>
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "tests/support/support.h"

namespace vorn {
namespace {

// Record keys are twelve characters wide, the width keys_of cuts; LAST's key closes the file in
// every expected key list below.
const std::string DESCR = "      DESCR ", VERSION = "     VERSION", LAST = "ZZZZZZZZZZZZ";
// A record with this key, like one with an empty key, is put into the input of the rewrite test
// and is absent from the rewritten file.
const std::string DEAD(12, '~');

using test::rec;

// Cuts each record to its first twelve characters and keeps their order, so comparing the result
// checks both which records exist and the order the program left them in.
std::vector<std::string> keys_of(const std::vector<std::string>& recs) {
  std::vector<std::string> k;
  for (auto& r : recs) k.push_back(r.substr(0, 12));
  return k;
}

// Names of the files left in the scratch directory; they are compared below against whole lists,
// so any extra file fails the test.
std::vector<std::string> files_in(const test::TempDir& d) { return test::files_in(d.path()); }

using test::has;

// Runs the built program with D as its working directory, so every file it reads, writes or backs
// up stays in the scratch directory; INPUT is fed in as the typed answers.
test::RunResult dovralt(const test::TempDir& d, const std::vector<std::string>& args, const std::string& input) {
  return test::run(test::bin("dovralt"), args, input, d.path());
}

// 'Mar  3 10:00:00 2025' and, with the weekday in front, the date of the program file
const std::regex DATE20("[A-Z][a-z]{2} [ 0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}");
// std::regex_match must cover the whole text, so each date field is checked at its exact width,
// with no spare characters before or after.
const std::regex DATE24("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}");

// A minimal experiment with no histograms. Records in MORE go after the last-record line, which
// works because the rewrite puts records back in key order. Index 2 is the NHST record, which
// BadHistogramCountStopsTheRun replaces.
std::vector<std::string> small(std::vector<std::string> more = {}) {
  std::vector<std::string> lines = {rec(DESCR, "  Quartz at room temperature"), rec(VERSION, "    6"),
                                    rec(" EXPR  NHST ", "    0"), rec(LAST, "  Last EXP file record")};
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

TEST(Dovralt, CreatesAnExperiment) {
  test::TempDir d;
  // Y agrees to create the missing file, the next line is its title, and X ends the editing so
  // that the run finishes normally.
  auto r = dovralt(d, {"abc"}, "Y\nMy title\nX\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(has(r.out, " Experiment - ABC - was not found in directory\n " + d.path() + "\n"));
  EXPECT_TRUE(has(r.out, " The new experiment - ABC - has been created."));
  auto recs = test::read_keyed(d.file("ABC.EXP"));
  // Creation writes the title, the version, one history record and the GNLS record, with the
  // last-record line closing the file.
  EXPECT_EQ(keys_of(recs), (std::vector<std::string>{DESCR, VERSION, "    HSTRY  1", "  GNLS CDAT1", LAST}));
  EXPECT_EQ(test::keyed_value(recs, DESCR), "  My title");
  const std::string version = test::keyed_value(recs, VERSION);
  // The version value holds the number in its first ten columns, and the run's date fills the
  // rest.
  EXPECT_EQ(version.substr(0, 10), "    6     ");
  EXPECT_TRUE(std::regex_match(version.substr(10), DATE24)) << version;
  const std::string history = test::keyed_value(recs, "    HSTRY  1");
  EXPECT_EQ(history.substr(0, 9), " DOVRALT ");
  // History layout as checked: the program name in columns 0-8, a date in columns 16-35 and the
  // status text from column 36 on; columns 9-15 are not checked.
  EXPECT_TRUE(std::regex_match(history.substr(16, 20), DATE20)) << history;
  EXPECT_EQ(history.substr(36), " Bombed");
  // A new file gets MXCY 3; OtherLettersRunNoCommandButRewriteTheFile shows that an existing value
  // is left alone.
  EXPECT_EQ(test::keyed_value(recs, "  GNLS CDAT1"), "  MXCY  3");
  EXPECT_EQ(test::keyed_value(recs, LAST), "  Last EXP file record");
  // The backup holds the file as it was created, in its record order.
  EXPECT_EQ(keys_of(test::read_keyed(d.file("ABC.O01"))), (std::vector<std::string>{VERSION, LAST, DESCR}));
  // The first backup of a new experiment is numbered O01, and nothing else is left behind.
  EXPECT_EQ(files_in(d), (std::vector<std::string>{"ABC.EXP", "ABC.O01"}));
}

TEST(Dovralt, TitleTypedAtCreationKeepsNoControlCharacters) {
  test::TempDir d;
  // Each control byte becomes one space. The escape before [31m and the carriage return before
  // "now" each become a space. The tab and the DEL join the space already there to give three
  // spaces before "caf".
  auto r = dovralt(d, {"abc"}, "Y\nMy\x1b[31m title\rnow\t\x7f caf\xc3\xa9\nX\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // Bytes above 127 are letters of other alphabets, not control characters.
  EXPECT_EQ(test::keyed_value(test::read_keyed(d.file("ABC.EXP")), DESCR), "  My [31m title now   caf\xc3\xa9");
}

// The input is out of key order and holds both a DEAD key and an empty key, so the test can see
// the rewrite sort the records and drop those two.
TEST(Dovralt, RewritesInKeyOrderAndKeepsTheFileAsItWas) {
  test::TempDir d;
  test::write_keyed(d.file("ABC.EXP"), {rec(LAST, "  Last EXP file record"), rec("CRS1    PNAM", "quartz"),
                                        rec(DEAD), rec(VERSION, "    6"), rec("", "blank key"),
                                        rec(DESCR, "  Title"), rec(" EXPR  NHST ", "    0")});
  test::write_file(d.file("ABC.O09"), "nine");
  // With O09 and O0A already present, this run's backup must take the next number, O0B, and leave
  // both older backups untouched.
  test::write_file(d.file("ABC.O0A"), "ten");
  test::write_file(d.file("ABC.NEW"), std::string(82 * 40, 'x'));  // a user's file: neither used nor removed
  const std::string before = test::read_file(d.file("ABC.EXP"));
  auto r = dovralt(d, {"ABC"}, "X\n");
  EXPECT_EQ(r.status, 0) << r.out;
  // The backup is byte for byte the file read before the run, not the rewritten one.
  EXPECT_EQ(test::read_file(d.file("ABC.O0B")), before);
  auto recs = test::read_keyed(d.file("ABC.EXP"));
  // Sorted by key, with HSTRY 1 and GNLS CDAT1 added and the DEAD and blank-key records gone.
  EXPECT_EQ(keys_of(recs), (std::vector<std::string>{DESCR, VERSION, "    HSTRY  1", "  GNLS CDAT1",
                                                     " EXPR  NHST ", "CRS1    PNAM", LAST}));
  EXPECT_EQ(test::keyed_value(recs, "CRS1    PNAM"), "quartz");
  EXPECT_EQ(test::read_file(d.file("ABC.O09")), "nine");
  EXPECT_EQ(files_in(d), (std::vector<std::string>{"ABC.EXP", "ABC.NEW", "ABC.O09", "ABC.O0A", "ABC.O0B"}));
}

// History numbers continue from the last record: 41 is followed by 42, and older records such as 7
// stay as they are.
TEST(Dovralt, HistoryFollowsTheLastRun) {
  test::TempDir d;
  const std::string last = rec("    HSTRY 41", " DOVRALT Linux  Mar  3 10:00:00 2025 Bombed");
  test::write_keyed(d.file("ABC.EXP"), small({rec("    HSTRY  7", " old"), last}));
  // The argument loses its .exp, so the lowercase name with an extension still opens ABC.EXP.
  auto r = dovralt(d, {"abc.exp"}, "X\n");
  EXPECT_EQ(r.status, 0);
  std::string shown = last;
  // The program prints the record padded to 80 columns, so the expected line is padded the same
  // way.
  shown.resize(80, ' ');
  EXPECT_TRUE(has(r.out, " The last history record is :\n " + shown + "\n")) << r.out;
  auto recs = test::read_keyed(d.file("ABC.EXP"));
  EXPECT_EQ(test::keyed_value(recs, "    HSTRY 42").substr(36), " Bombed");
  EXPECT_EQ(test::keyed_value(recs, "    HSTRY  7"), " old");
}

// No command, yet the run's own work is done and told: the rewrite, the backup and the history.
TEST(Dovralt, OtherLettersRunNoCommandButRewriteTheFile) {
  // The same sentence follows whatever answer is quoted, so each case differs only in what sits
  // between the quotes.
  const std::string done = "\" is not a command - no editing done; the file is rewritten in key order, with a "
                           "backup and a history record ***\n";
  struct Case {
    std::string answer, line;
  } cases[] = {{"p\n", " *** \"p" + done}, {"\n", " *** \"" + done}, {"Xyz\n", " *** \"X" + done}};
  for (const Case& c : cases) {
    test::TempDir d;
    test::write_keyed(d.file("ABC.EXP"), small({rec("  GNLS CDAT1", "  MXCY 10")}));
    auto r = dovralt(d, {"ABC"}, c.answer);
    EXPECT_EQ(r.status, 0) << c.answer;
    EXPECT_TRUE(has(r.out, c.line)) << r.out;
    auto recs = test::read_keyed(d.file("ABC.EXP"));
    // Six records: the four from small, the GNLS record passed in and the new history record.
    EXPECT_EQ(recs.size(), 6u) << c.answer;
    EXPECT_EQ(test::keyed_value(recs, "    HSTRY  1").substr(36), " Bombed") << c.answer;
    EXPECT_EQ(test::keyed_value(recs, "  GNLS CDAT1"), "  MXCY 10") << c.answer;  // never changed
    EXPECT_TRUE(test::exists(d.file("ABC.O01")));
  }
}

// Each case must fail with status 1 and leave the directory as it was: no backup and no new
// experiment, with any existing file unchanged byte for byte. The incomplete case lacks the
// last-record line.
TEST(Dovralt, RefusedStartsLeaveEveryFileAsItWas) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;  // empty: no experiment file
    std::string input;
    std::vector<std::string> out;
    std::string err;
  } cases[] = {
      {"later version",
       {rec(DESCR, "  T"), rec(VERSION, "    7"), rec(LAST)},
       "X\n",
       {" ******\a  This file is from a later version of VORN than this one.\n",
        " \a It cannot be processed with this version of VORN.\n"},
       "STOP Program terminated in OPNEXP statement executed\n"},
      {"incomplete",
       {rec(DESCR, "  T"), rec(VERSION, "    6")},
       "X\n",
       {" *** ERROR - Experiment file is incomplete ***\n"},
       "STOP  Run terminated in STRTRN statement executed\n"},
      {"creation refused", {}, "N\n", {"Do you wish to create it (Y/<N>)?"}, "STOP Run terminated in STRTRN statement executed\n"},
      {"end of input", {}, "", {"Do you wish to create it (Y/<N>)?"}, ""},
  };
  for (const Case& c : cases) {
    test::TempDir d;
    // An empty record list means the run starts with no experiment file at all.
    if (!c.lines.empty()) test::write_keyed(d.file("ABC.EXP"), c.lines);
    const std::string before = c.lines.empty() ? "" : test::read_file(d.file("ABC.EXP"));
    auto r = dovralt(d, {"abc"}, c.input);
    EXPECT_EQ(r.status, 1) << c.what;
    for (const auto& o : c.out) EXPECT_TRUE(has(r.out, o)) << c.what << ": " << o << "\n" << r.out;
    // An empty expected stderr means stderr is not checked, as in the end-of-input case.
    if (!c.err.empty()) {
      EXPECT_EQ(r.err, c.err) << c.what;
    }
    // Without a starting file nothing may be created, so even a refused creation leaves the
    // directory empty.
    if (c.lines.empty()) {
      EXPECT_TRUE(files_in(d).empty()) << c.what;
    } else {
      EXPECT_EQ(files_in(d), std::vector<std::string>{"ABC.EXP"}) << c.what;
      EXPECT_EQ(test::read_file(d.file("ABC.EXP")), before) << c.what;
    }
  }
}

TEST(Dovralt, AFileThatCannotBeOpenedIsNotOfferedForCreation) {
  test::TempDir d;
  // A directory with the experiment's file name exists but cannot be read as a file, so the run
  // must stop with an error instead of offering to create the file over it.
  std::filesystem::create_directory(d.file("ABC.EXP"));
  auto r = dovralt(d, {"ABC"}, "Y\nTitle\nX\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.out, " ERROR - File ABC.EXP is in error or else not accessible")) << r.out;
  EXPECT_FALSE(has(r.out, "Do you wish to create it"));
  // The directory is still there, so the program neither removed nor replaced it.
  EXPECT_TRUE(std::filesystem::is_directory(d.file("ABC.EXP")));
}

TEST(Dovralt, NamesFromTheCommandLineAndThePrompt) {
  test::TempDir d;
  test::write_keyed(d.file("ABC.EXP"), small());
  // Only the name given as an argument loses its ".EXP"; a typed one is taken as it stands.
  auto r = dovralt(d, {}, "abc.exp\nN\n");
  // The typed name keeps its extension, so the experiment is looked for as ABC.EXP and not found.
  // N then refuses creation, hence status 1.
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.out, "Enter the experiment name for DOVRALT"));
  EXPECT_TRUE(has(r.out, " Experiment - ABC.EXP - was not found in directory")) << r.out;
  // Typing the bare name finds the file, and the O01 backup shows the run reached its rewrite.
  r = dovralt(d, {}, "abc\nX\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(test::exists(d.file("ABC.O01")));
}

TEST(Dovralt, BadHistogramCountStopsTheRun) {
  test::TempDir d;
  std::vector<std::string> lines = small();
  // Replaces small's NHST record with a count the program rejects.
  lines[2] = rec(" EXPR  NHST ", "  100");
  test::write_keyed(d.file("ABC.EXP"), lines);
  const std::string before = test::read_file(d.file("ABC.EXP"));
  auto r = dovralt(d, {"ABC"}, "X\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.out, "Histogram count   100")) << r.out;
  // The run had begun: its backup is put back, so the file is as it was and no number is used.
  EXPECT_TRUE(has(r.out, " *** ABC.EXP is restored as it was before this run ***\n")) << r.out;
  EXPECT_EQ(test::read_file(d.file("ABC.EXP")), before);
  EXPECT_EQ(files_in(d), std::vector<std::string>{"ABC.EXP"});
}

}  // namespace
}  // namespace vorn
