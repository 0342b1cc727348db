// Constraint lists: their records, the answers they take, deletions, and the one-list editor
// on an experiment file, including a run killed while the editor is open.
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "editors/common/constraints.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/expfile/expfile.h"
#include "tests/histogram/experiment.h"
#include "tests/support/terminal.h"

namespace vorn {
namespace {

using test::OpenExperiment;
using test::rec;
using Terms = std::vector<std::pair<std::string, float>>;

// Builds a Constraints from nested term lists, counting from 1 as the tables do: constraint i
// takes cons[i-1] and term t takes terms[t-1], with each text fitted to 12 characters. For
// example, {{{" 1", 1.0f}}} gives NCON 1 and TEXTS(1,1) = " 1" padded with blanks.
Constraints list_of(const std::vector<Terms>& cons) {
  Constraints c;
  c.NCON = static_cast<int>(cons.size());
  for (int i = 1; i <= c.NCON; ++i) {
    const Terms& terms = cons[static_cast<std::size_t>(i - 1)];
    for (int t = 1; t <= static_cast<int>(terms.size()); ++t) {
      c.TEXTS(t, i) = fit(terms[static_cast<std::size_t>(t - 1)].first, 12);
      c.MULTS(t, i) = terms[static_cast<std::size_t>(t - 1)].second;
    }
  }
  return c;
}

// Inverts list_of. For each of the NCON constraints it collects terms until the first blank text
// or MAXTERM, trimming trailing blanks, so a constraint with no terms comes back as an empty Terms
// and still counts.
std::vector<Terms> terms_of(const Constraints& c) {
  std::vector<Terms> r;
  for (int i = 1; i <= c.NCON; ++i) {
    Terms terms;
    for (int t = 1; t <= MAXTERM && !is_blank(c.TEXTS(t, i)); ++t)
      terms.push_back({trim_right(c.TEXTS(t, i)), c.MULTS(t, i)});
    r.push_back(terms);
  }
  return r;
}

// The records of a keyed file whose keys begin with PREFIX, as "key|value" without trailing blanks.
std::vector<std::string> records_of(const std::vector<std::string>& recs, const std::string& prefix) {
  std::vector<std::string> r;
  for (const std::string& l : recs)
    if (l.compare(0, prefix.size(), prefix) == 0) r.push_back(l.substr(0, 12) + "|" + trim_right(l.substr(12)));
  return r;
}

// Records of another constraint list and of a non-constraint record sit beside the list under
// test, so each test can check that writing one list leaves the others' records alone.
const std::vector<std::string> OTHERS = {rec("HST  1 ICONS", "    1.5406       0.0       0.0"),
                                         rec("LEQV DIFA   ", "    1    1"),
                                         rec("LEQV DIFA 11", "  1:2         1.0000")};

// A stored term: its 12-character text, a blank, the 8 columns of its multiplier.
std::string term(const std::string& text, const std::string& mult) { return fit(text, 12) + " " + mult; }

// Appends OTHERS and then a record keyed ZZZZZZZZZZZZ after the given lines, so every experiment
// built here ends with the same records.
std::vector<std::string> with_others(std::vector<std::string> lines) {
  lines.insert(lines.end(), OTHERS.begin(), OTHERS.end());
  lines.push_back(rec("ZZZZZZZZZZZZ"));
  return lines;
}

TEST(Wrcons, RecordLayoutsAndReadingBack) {
  std::vector<Terms> twelve;
  // Twelve single-term constraints, " 1" to " 12", which is more than the count record holds
  // term-record counts for.
  for (int i = 1; i <= 12; ++i) twelve.push_back({{" " + std::to_string(i), 1.0f}});
  // The count record holds the constraint count and then the term-record counts of constraints 1
  // to 9. The record keyed "LEQV DIFC  1" holds the counts of constraints 10 to 12.
  std::vector<std::string> twelve_records = {
      "LEQV DIFC   |   12    1    1    1    1    1    1    1    1    1", "LEQV DIFC  1|    1    1    1"};
  for (int i = 1; i <= 12; ++i) {
    // The key of the first term record of constraint i puts i in the two columns before the final
    // "1": i = 3 gives "LEQV DIFC 31" and i = 12 gives "LEQV DIFC121".
    std::string key = "LEQV DIFC" + std::string(i < 10 ? " " : "") + std::to_string(i) + "1";
    // One blank, the 12-character text " i" and then a blank with the multiplier in 8 columns,
    // written here as two blanks plus the number fitted to 11.
    twelve_records.push_back(key + "|  " + fit(std::to_string(i), 11) + "   1.0000");
  }
  // Both sides are sorted, so only the set of records is compared and not their order in the file.
  std::sort(twelve_records.begin(), twelve_records.end());
  struct Case {
    const char* what;
    std::vector<Terms> list;
    std::vector<std::string> records;  // sorted by key
  } cases[] = {
      {"two constraints, the first with four terms",
       {{{" 1:3", 1.0f}, {" 4", -2.5f}, {" 5", 0.5f}, {" ALL", 3.0f}}, {{" 2", 1.0f}}},
       {"LEQV DIFC   |    2    2    1",
        "LEQV DIFC 11|  1:3           1.0000 4            -2.5000 5             0.5000",
        "LEQV DIFC 12|  ALL           3.0000", "LEQV DIFC 21|  2             1.0000"}},
      {"twelve constraints: a count record and one continuation record", twelve, twelve_records},
      {"a constraint without terms keeps one empty term record",
       {{}},
       {"LEQV DIFC   |    1    1", "LEQV DIFC 11|"}},
      {"an empty list leaves no record", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh experiment that holds only OTHERS and the final record.
    OpenExperiment exp(with_others({}));
    WRCONS(OpenExperiment::UNIT, "LEQV DIFC", list_of(c.list));
    std::vector<std::string> got = records_of(exp.records(), "LEQV DIFC");
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.records);
    // The two DIFA records must survive whatever the DIFC list does, including when it is emptied.
    EXPECT_EQ(records_of(exp.records(), "LEQV DIFA").size(), 2u);
    Constraints back;
    RDCONS(OpenExperiment::UNIT, "LEQV DIFC", back);
    std::vector<Terms> want = c.list;
    // Reading back must give the list that was written, including a single constraint whose Terms
    // is empty.
    EXPECT_EQ(terms_of(back), want);
  }
}

TEST(Wrcons, ReplacesTheStoredListInPlace) {
  // Three constraints stored, one of them with two term records.
  OpenExperiment exp(with_others({rec("LEQV ZERO   ", "    3    2    1    1"),
                                  rec("LEQV ZERO 11", " " + term(" 1", "  1.0000") + term(" 2", "  1.0000") + term(" 3", "       1")),
                                  rec("LEQV ZERO 12", "  4             1.0000"),
                                  rec("LEQV ZERO 21", "  ALL           2.0000"),
                                  rec("LEQV ZERO 31", "  5             1.0000")}));
  const int unit = OpenExperiment::UNIT;
  const std::vector<std::string> before = exp.records();
  Constraints c;
  RDCONS(unit, "LEQV ZERO", c);
  // RDCONS must not write; the whole file is compared, not just the DIFC records.
  EXPECT_EQ(exp.records(), before) << "reading leaves the file as it was";
  ASSERT_EQ(c.NCON, 3);

  // The same list stored again rewrites the records where they stand.
  WRCONS(unit, "LEQV ZERO", c);
  // Storing an unchanged list must not add or drop any record.
  EXPECT_EQ(exp.records().size(), before.size());

  // Cutting NCON to 1 must remove the records of constraints 2 and 3 and shorten the count record.
  // The bare "1" of constraint 1 comes back in the 1.0000 form.
  c.NCON = 1;
  WRCONS(unit, "LEQV ZERO", c);
  EXPECT_EQ(records_of(exp.records(), "LEQV ZERO"),
            (std::vector<std::string>{"LEQV ZERO   |    1    2",
                                      "LEQV ZERO 11|  1             1.0000 2             1.0000 3             1.0000",
                                      "LEQV ZERO 12|  4             1.0000"}));
  // With NCON 0 every record of the list goes, the count record included.
  c.NCON = 0;
  WRCONS(unit, "LEQV ZERO", c);
  EXPECT_TRUE(records_of(exp.records(), "LEQV ZERO").empty());
  EXPECT_EQ(records_of(exp.records(), "LEQV DIFA").size(), 2u);
}

// A terminal whose failure messages, written while the screen is captured, reach standard error.
class Screen : public test::Terminal {
 protected:
  // Takes the screen captured so far; if the test has already failed, the screen is echoed to
  // standard error next to the failure.
  std::string look() {
    const std::string s = take_screen();
    if (HasFailure()) std::fprintf(stderr, "%s\n", s.c_str());
    return s;
  }
};

class Rdcons : public Screen {};

TEST_F(Rdcons, CountsBeyondTheTablesAndOldTermForms) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    int ncon;
    std::string first_text, message;
  } cases[] = {
      {"a stored dash reads as a colon", {rec("LEQV DIFC   ", "    1    1"), rec("LEQV DIFC 11", " " + fit(" 1-3", 12) + "      1.5")},
       1, " 1:3", ""},
      {"more than 99 constraints",
       {rec("LEQV DIFC   ", "  150    1"), rec("LEQV DIFC 11", "  2             1.0000")},
       99, " 2", " *** Record LEQV DIFC   : constraint count   150 - read as 99 ***"},
      {"negative count", {rec("LEQV DIFC   ", "   -4    1")}, 0, "", " constraint count    -4 - read as  0 ***"},
      {"more than nine term records",
       {rec("LEQV DIFC   ", "    1   12"), rec("LEQV DIFC 11", "  7             1.0000")},
       1, " 7", " *** Record LEQV DIFC   : term record count    12 - read as  9 ***"},
      {"a missing continuation record leaves its constraints without terms",
       {rec("LEQV DIFC   ", "   11    1"), rec("LEQV DIFC 11", "  1             1.0000")}, 11, " 1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenExperiment exp(with_others(c.lines));
    Constraints list;
    RDCONS(OpenExperiment::UNIT, "LEQV DIFC", list);
    const std::string shown = look();
    EXPECT_EQ(list.NCON, c.ncon);
    if (c.ncon > 0) { EXPECT_EQ(trim_right(list.TEXTS(1, 1)), c.first_text); }
    // The dash case stores its multiplier as "1.5" in the 8 columns, so it must read as 1.5; the
    // other one-constraint cases store 1.0000.
    if (c.ncon == 1) { EXPECT_FLOAT_EQ(list.MULTS(1, 1), c.first_text == " 1:3" ? 1.5f : 1.0f); }
    if (c.ncon == 11) { EXPECT_TRUE(is_blank(list.TEXTS(1, 11))); }
    // An empty expected message means nothing at all may reach the screen.
    if (c.message.empty()) {
      EXPECT_EQ(shown, "");
    } else {
      EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
    }
  }
}

class Inscons : public Screen {};

TEST_F(Inscons, AnswersAndWhereAConstraintEnds) {
  // Counting this prompt tells how many answers were read for histogram-only terms; phased runs
  // show another prompt, so they count 0.
  const std::string hist_prompt = " Enter histogram and constraint value(<CR> to terminate) >";
  struct Case {
    const char* what;
    int phased;
    std::string script;
    Terms terms;
    int hist_lines;  // lines read for a histogram part
    std::string shown = "";
  } cases[] = {
      {"a term covering all histograms ends the constraint", 0, "1:3 1.0\nALL 2.0\nleft\n",
       {{" 1:3", 1.0f}, {" ALL", 2.0f}}, 2},
      {"numbers above 99 and non-integers are asked again; '1:' is kept as typed", 0, "100\n1.5\n1: 3\n\n",
       {{" 1:", 3.0f}}, 4},
      {"lower case is upper-cased; the range after a colon is checked", 0, "all 0\n", {{" ALL", 0.0f}}, 1},
      {"a range with a part out of range is asked again", 0, "1:100\n0\n2:5 1\n\n", {{" 2:5", 1.0f}}, 4},
      {"a multiplier the field cannot hold is refused", 0, "2 1000\n-100\n999.9999\n\n",
       {{" 2", 999.9999f}}, 2, " Constraint value must lie from -99.9999 to 999.9999 - try again\n"},
      {"phase and histogram parts", 1, "1:4 2:3 1.0\n\n", {{" 1:4,2:3", 1.0f}}, 0,
       " Enter phase, histogram and constraint value (<CR> to terminate) >"},
      {"ALL in both parts ends the constraint", 1, "ALL ALL 1\nleft\n", {{" ALL,ALL", 1.0f}}, 0},
      {"ALL in one part only goes on", 1, "ALL 2 1\n\n", {{" ALL,2", 1.0f}}, 0},
      {"an empty first answer leaves a constraint without terms", 0, "\n", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    type(c.script);
    // Each case starts from a default INPCOM before INSCONS reads the typed script.
    INPCOM = InpCom{};
    // The list already holds constraint " 9", so the new constraint is appended as number 2 and
    // compared at index 1.
    Constraints list = list_of({{{" 9", 1.0f}}});
    INSCONS(c.phased, list, "phase");
    const std::string shown = look();
    ASSERT_EQ(list.NCON, 2);
    EXPECT_EQ(terms_of(list)[1], c.terms);
    std::size_t prompts = 0;
    // Counts every occurrence of the prompt by searching again one character past the last match.
    for (std::size_t at = shown.find(hist_prompt); at != std::string::npos; at = shown.find(hist_prompt, at + 1))
      ++prompts;
    EXPECT_EQ(prompts, static_cast<std::size_t>(c.hist_lines)) << shown;
    if (!c.shown.empty()) { EXPECT_NE(shown.find(c.shown), std::string::npos) << shown; }
  }
}

TEST_F(Inscons, TwentySevenTermsEndTheConstraintByThemselves) {
  std::string script;
  // Twenty-eight answers are typed; the 27th term must close the constraint without an empty line.
  for (int t = 1; t <= 28; ++t) script += std::to_string(t) + " 1\n";
  type(script);
  Constraints list;
  INSCONS(0, list, "phase");
  ASSERT_EQ(list.NCON, 1);
  ASSERT_EQ(terms_of(list)[0].size(), 27u);
  EXPECT_EQ(terms_of(list)[0][26].first, " 27");
  // Nine term lines over nine listing lines: three terms each, the later ones indented.
  LSTCONS("LEQV FS1 ", list);
  const std::string shown = look();
  EXPECT_NE(shown.find(" LEQV FS1   1 1             1.0000 2             1.0000 3             1.0000\n"
                       "              4             1.0000 5             1.0000 6             1.0000\n"),
            std::string::npos);
  // The last line lists terms 25 to 27. Two-digit texts keep the same 14-column text field as
  // one-digit ones.
  EXPECT_NE(shown.find("1.0000\n              25            1.0000 26            1.0000 27            1.0000\n"),
            std::string::npos);
}

TEST_F(Inscons, AFullListIsRefusedWithoutAQuestion) {
  type("1 1\n");
  Constraints list;
  // A list already at MAXCONS must be refused before any prompt, so the typed "1 1" stays unread.
  list.NCON = MAXCONS;
  INSCONS(0, list, "phase");
  const std::string shown = look();
  EXPECT_EQ(list.NCON, MAXCONS);
  EXPECT_EQ(shown, " No more constraints of this type can be used\n");
}

class Delcons : public Screen {};

TEST_F(Delcons, SelectionsAndRenumbering) {
  const std::string renumbered = " constraints deleted - remaining constraints renumbered\n";
  std::vector<Terms> five;
  for (int i = 1; i <= 5; ++i) five.push_back({{" " + std::to_string(i), 1.0f}});
  struct Case {
    std::vector<Terms> list;
    std::string answer, line;
    std::vector<std::string> left;  // first texts of the constraints kept
  } cases[] = {
      {five, "2:3", "  2" + renumbered, {" 1", " 4", " 5"}},
      {{}, "ALL", "  0" + renumbered, {}},
      {five, "4:2", " Constraints not found - none deleted\n", {" 1", " 2", " 3", " 4", " 5"}},
      {five, "ALL", "  5" + renumbered, {}},
      {five, "5", "  1" + renumbered, {" 1", " 2", " 3", " 4"}},
      {five, "6", " Constraints not found - none deleted\n", {" 1", " 2", " 3", " 4", " 5"}},
      {five, "x", " Constraints not found - none deleted\n", {" 1", " 2", " 3", " 4", " 5"}},
      // A constraint without terms goes with any deletion.
      {{{{" 1", 1.0f}}, {}, {{" 3", 1.0f}}}, "1", "  1" + renumbered, {" 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    type(c.answer + "\n");
    INPCOM = InpCom{};
    Constraints list = list_of(c.list);
    DELCONS(list);
    // The whole screen is compared: the prompt followed directly by the result line, since the
    // answer is typed and not echoed.
    EXPECT_EQ(look(), " Enter parameter constraints to be deleted >" + c.line);
    std::vector<std::string> left;
    for (const Terms& t : terms_of(list)) left.push_back(t.empty() ? "" : t[0].first);
    EXPECT_EQ(left, c.left);
    // Slots freed by the deletion must be left blank up to the old count.
    for (int i = list.NCON + 1; i <= static_cast<int>(c.list.size()); ++i) { EXPECT_TRUE(is_blank(list.TEXTS(1, i))); }
  }
}

// PRSRANGE returns 0 and sets n1 to n2 for "ALL", a number or "a:b" within 1..nmax, and returns 1
// otherwise. "ALL" of 0 still gives 1..0, while a leading blank, "2:", a decimal or any number
// against nmax 0 is refused. Text after a blank, as in "4:4 x", is ignored.
TEST(Prsrange, Selections) {
  struct Case {
    std::string text;
    int nmax, rc, n1, n2;
  } cases[] = {
      {"ALL", 5, 0, 1, 5},  {"ALL", 0, 0, 1, 0}, {"3", 5, 0, 3, 3},   {"2:4", 5, 0, 2, 4}, {"4:4 x", 5, 0, 4, 4},
      {"", 5, 1, 0, 0},     {" 3", 5, 1, 0, 0},  {"0", 5, 1, 0, 0},   {"6", 5, 1, 0, 0},   {"4:2", 5, 1, 0, 0},
      {"2:6", 5, 1, 0, 0},  {"2:", 5, 1, 0, 0},  {"a:b", 5, 1, 0, 0}, {"1.5", 5, 1, 0, 0}, {"3", 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.text + "' of " + std::to_string(c.nmax));
    int n1 = 0, n2 = 0;
    EXPECT_EQ(PRSRANGE(c.text, c.nmax, n1, n2), c.rc);
    // n1 and n2 are checked only on success; after a refusal their values are not part of the
    // contract tested.
    if (c.rc == 0) { EXPECT_EQ(std::make_pair(n1, n2), std::make_pair(c.n1, c.n2)); }
  }
}

class Edtcons : public Screen {};

TEST_F(Edtcons, EditsAndStoresAtExit) {
  OpenExperiment exp(with_others({}));
  // Ninety-nine histogram types, all "PXC ".
  const Array1<std::string> htyp(99, "PXC ");
  // Inserts one two-term constraint on a single line, lists it, tries the illegal option Q (which
  // brings the help), asks for help, and leaves with X.
  type("I 1:3 1.0 ALL 2.0\nL\nQ\nH\nX\n");
  EDTCONS(OpenExperiment::UNIT, 1, htyp, "DIFC", "difc");
  const std::string shown = look();
  EXPECT_NE(shown.find(" There are no constraints for difc coefficients\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" LEQV DIFC  1 1:3           1.0000 ALL           2.0000\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" *** Illegal option - Q - try again ***\n"
                       " Editing difc constraint editing option\n"
                       "  <?> - Type this help listing\n"
                       "  D s - Delete constraints\n"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("  2:3 1.0 - to constrain histograms 2 and 3 to have\n"), std::string::npos);
  EXPECT_NE(shown.find(" Enter difc constraint option desired (<?>,D,H,I,L,X) >"), std::string::npos);
  // The records appear after the session, here with the term record ahead of the count record in
  // file order.
  EXPECT_EQ(records_of(exp.records(), "LEQV DIFC"),
            (std::vector<std::string>{"LEQV DIFC 11|  1:3           1.0000 ALL           2.0000",
                                      "LEQV DIFC   |    1    1"}));

  // Deleting the last constraint and leaving removes the list's records.
  type("D 1\nX\n");
  INPCOM = InpCom{};
  EDTCONS(OpenExperiment::UNIT, 1, htyp, "DIFC", "difc");
  EXPECT_NE(look().find("  1 constraints deleted - remaining constraints renumbered\n"), std::string::npos);
  // An empty list must leave no DIFC record, and the DIFA records must stay.
  EXPECT_TRUE(records_of(exp.records(), "LEQV DIFC").empty());
  EXPECT_EQ(records_of(exp.records(), "LEQV DIFA").size(), 2u);
}

TEST(EdtconsKilled, LeavesEveryListAsItWas) {
  test::TempDir dir;
  const std::string path = dir.file("TEST.EXP");
  // The file starts with two DIFC constraints, so any edit that reached it early would change its
  // bytes.
  test::write_keyed(path, with_others({rec("LEQV DIFC   ", "    2    1    1"),
                                       rec("LEQV DIFC 11", "  1:3           1.0000"),
                                       rec("LEQV DIFC 21", "  ALL           2.0000")}));
  const std::string before = test::read_file(path);
  // The run inserts a constraint, deletes constraint 1 and lists, and is expected to be killed
  // once " constraints deleted" is on its screen, before X is typed.
  const test::RunResult r = test::run_killed_at(
      [&] {
        // If the unit cannot be opened, the run returns without editing, and the status check
        // below fails.
        if (unit_open(11, path, FileStatus::Old, Access::Direct, 82) != IO_OK) return;
        EDTCONS(11, 0, Array1<std::string>(99, "PXC "), "DIFC", "difc");
      },
      "I 4 1.5\n\nD 1\nL\n", " constraints deleted");
  // 128 + 9 is the status of a run ended by signal 9.
  EXPECT_EQ(r.status, 128 + 9) << r.out;
  // The file must be unchanged byte for byte, because nothing is stored before the editor is left
  // with X.
  EXPECT_EQ(test::read_file(path), before);
}

}  // namespace
}  // namespace vorn
