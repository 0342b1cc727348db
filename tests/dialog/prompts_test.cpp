/*
 * Tests the answers that ASKSTR, ASKINT and ASKREAL take from typed lines. Each Sequence types its
 * script, asks its questions in order through ask(), compares each answer as text, and then
 * compares the whole screen. Prompts are single kind letters, so the screen shows exactly which
 * questions read a fresh line rather than using what was left on the last one. Separate tests
 * check the range checks of ASKRLIM and ASKILIM and the messages they print.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <vector>

#include "lib/base/text.h"
#include "lib/dialog/dialog.h"
#include "tests/support/terminal.h"

namespace vorn {
namespace {

// One question: S (ASKSTR, 10 characters), I (ASKINT) or R (ASKREAL), its MODE, the default
// and the expected answer, both written as text.
struct Q {
  char kind;
  int mode;
  std::string def, expect;
};

// name becomes the test's name in the instantiation below, so it must be a valid test name.
struct Sequence {
  const char* name;  // the case's test name
  const char* what;
  std::string script;
  std::vector<Q> questions;
  std::string screen;  // prompts and messages; each question's prompt is its kind letter
};

// CTest shows the parameter beside the name: the case's text, not its bytes.
void PrintTo(const Sequence& s, std::ostream* os) { *os << s.what; }

// %g writes the shortest form, so 4.5 becomes "4.5" and 1 becomes "1", matching how the
// expectations are written.
std::string real_text(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
  return b;
}

// Converts def to the question's type, asks with the kind letter as the prompt, and turns the
// answer back into text. Trailing blanks are trimmed from a string answer so the expectations
// carry no padding.
std::string ask(const Q& q) {
  const std::string prompt(1, q.kind);
  if (q.kind == 'S') {
    std::string s = fit(q.def, 10);
    ASKSTR(prompt, q.mode, s);
    return trim_right(s);
  }
  if (q.kind == 'I') {
    int i = std::stoi(q.def);
    ASKINT(prompt, q.mode, i);
    return std::to_string(i);
  }
  float r = std::stof(q.def);
  ASKREAL(prompt, q.mode, r);
  return real_text(r);
}

// After the message and a bell, the rejected text is echoed on its own line. The trailing blank is
// the one that starts that echoed line.
const std::string BAD = " Error in the string: \a\n ";

class Modes : public test::Terminal, public ::testing::WithParamInterface<Sequence> {};

TEST_P(Modes, AnswersAndPrompts) {
  const Sequence& s = GetParam();
  type(s.script);
  // The message names the sequence and the failing question's kind and mode.
  for (const Q& q : s.questions) EXPECT_EQ(ask(q), q.expect) << s.what << ": question " << q.kind << q.mode;
  EXPECT_EQ(screen(), s.screen) << s.what;
}

// In ModeTwoKeepsValues, "3 4.5 abc" answers the first three questions from one line. The MODE 2
// questions then find the line exhausted and keep 9 and 1.5 without prompting, so the screen shows
// only the first " I >". In BadInteger, "12a" is rejected and echoed. The fresh line "," is an
// empty token, which keeps the restored 4.
INSTANTIATE_TEST_SUITE_P(
    Prompts, Modes,
    ::testing::Values(
        Sequence{"FreshLineAfterModeOne", "one line answers three, MODE 1 then reads a fresh line",
                 "3 4.5 abc\nnext\n",
                 {{'I', 0, "0", "3"}, {'R', 1, "0", "4.5"}, {'S', 1, "", "abc"}, {'S', 1, "old", "next"}},
                 " I > S >"},
        Sequence{"ModeTwoKeepsValues", "MODE 2 on an exhausted line keeps values without a prompt",
                 "3 4.5 abc\n",
                 {{'I', 0, "0", "3"}, {'R', 1, "0", "4.5"}, {'S', 1, "", "abc"}, {'S', 2, "old", ""},
                  {'I', 2, "9", "9"}, {'R', 2, "1.5", "1.5"}},
                 " I >"},
        Sequence{"PendingSlash", "a pending slash answers numbers with defaults; MODE -1 and text questions move on",
                 "/\n8 word\n",
                 {{'I', 0, "4", "4"}, {'I', 1, "5", "5"}, {'R', 2, "2.5", "2.5"}, {'I', 1, "6", "6"},
                  {'I', -1, "7", "8"}, {'S', 1, "", "word"}},
                 " I > I >"},
        Sequence{"TrailingSlash", "a trailing slash answers this question and leaves the slash pending",
                 "5/ abc\n",
                 {{'I', 0, "0", "5"}, {'I', 1, "6", "6"}, {'R', 1, "1", "1"}, {'S', 1, "", "abc"}},
                 " I >"},
        Sequence{"EmptyTokenKeepsValue", "commas: an empty token keeps the value",
                 "1,,3\n",
                 {{'I', 0, "0", "1"}, {'I', 1, "2", "2"}, {'I', 1, "0", "3"}},
                 " I >"},
        Sequence{"LeadingCommaKeepsText", "text questions: a leading comma keeps the answer, a later empty token reads a fresh line",
                 ",x\na,,b\nnew\n",
                 {{'S', 0, "keep", "keep"}, {'S', 1, "", "x"}, {'S', 0, "", "a"}, {'S', 1, "old", "new"}},
                 " S > S > S >"},
        Sequence{"EmptyLine", "an empty line answers text blank but makes numbers ask again",
                 "\n\n4\n",
                 {{'S', 0, "old", ""}, {'I', 0, "3", "4"}},
                 " S > I > I >"},
        Sequence{"BadInteger", "a bad integer is reported, the default restored and a fresh line read",
                 "12a\n,\n",
                 {{'I', 1, "4", "4"}},
                 " I >" + BAD + "12a\n I >"},
        Sequence{"IntegerRange", "integers outside 32 bits are errors; a lone sign is 0",
                 "2147483648\n-2147483648 + -\n",
                 {{'I', 0, "1", "-2147483648"}, {'I', 1, "1", "0"}, {'I', 1, "1", "0"}},
                 " I >" + BAD + "2147483648\n I >"},
        Sequence{"BadReal", "a bad real is reported; a sign alone keeps the default",
                 "2*3\n+ S30\n",
                 {{'R', 0, "1.5", "1.5"}, {'R', 1, "0", "0.5"}},
                 " R >" + BAD + "2*3\n R >"}),
    [](const ::testing::TestParamInfo<Sequence>& i) { return std::string(i.param.name); });

using Limits = test::Terminal;

TEST_F(Limits, RealLimitsAndTheirMessages) {
  // Five answer lines feed two calls: "0" and "1" feed the first call, and "0", "1" and "0.5" feed
  // the second.
  type("0\n1\n0\n1\n0.5\n");
  float v = 0.5f;
  // Limit flag 1 rejects the lower bound only. The rejected 0 is shown with three decimals, and
  // the prompt is repeated.
  ASKRLIM("V", 0, 0.0f, 1.0f, 1, v);  // 0 rejected, 1 accepted
  EXPECT_EQ(v, 1.0f);
  // Limit flag 3 rejects both bounds, so 0 is too small and 1 too large before 0.5 is accepted.
  ASKRLIM("V", 0, 0.0f, 1.0f, 3, v);  // 0 and 1 rejected
  EXPECT_EQ(v, 0.5f);
  EXPECT_EQ(screen(), " V > Value 0.000 too small\n V > V > Value 0.000 too small\n V > Value 1.000 too large\n V >");
}

TEST_F(Limits, IntegerLimitsAskAgainOnAFreshLine) {
  // Repetitions read a fresh line, so the 4 typed after the 0 is not taken; a value too wide
  // for I5 with a blank before it is shown after one blank.
  type("0 4\n123456\n-1000\n10\n3\n");
  int i = 0;
  // Limit flag 2 rejects the upper bound, so 10 is too large while the lower bound 1 would be
  // accepted. The trace is 0 too small, 123456 too large, -1000 too small, 10 too large, and then
  // 3 accepted.
  ASKILIM("N", 0, 1, 10, 2, i);
  EXPECT_EQ(i, 3);
  EXPECT_EQ(screen(), " N > Value    0 too small\n N > Value 123456 too large\n N > Value -1000 too small\n"
                      " N > Value   10 too large\n N >");
}

}  // namespace
}  // namespace vorn
