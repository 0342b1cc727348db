/*
 * Tests ASKLIN, which shows a question and reads one answer line into a field of fixed length. The
 * question text is split into screen lines at '|', and the prompt " >" follows the last one.
 * Answers lose their '!' comments and trailing CR, and are cut or blank-padded to the field. Macro
 * commands starting with '@' are handled inside ASKLIN and are never returned. Each test types its
 * script first, then reads the screen the calls left.
 */
#include <gtest/gtest.h>

#include "lib/base/text.h"
#include "lib/dialog/dialog.h"
#include "tests/support/terminal.h"

namespace vorn {
namespace {

using Asklin = test::Terminal;

// Each '|' starts a new question line, and the prompt follows the last segment. A backquote ends
// the text, so "|ignored" after it is never shown. Trailing blanks are kept, so "Name   " gives "
// Name    >". An empty last segment shows as "   >".
TEST_F(Asklin, QuestionLinesAndAnswerPrompt) {
  const struct {
    std::string question, shown;
  } cases[] = {
      {"A|B|C", " A\n B\n C >"},
      {"A|", " A\n   >"},
      {"|x", "  \n x >"},
      {"Name`      |ignored", " Name >"},
      {"Name   ", " Name    >"},
      {"", "   >"},
      // One question line holds 132 characters.
      {std::string(140, 'q') + "|", " " + std::string(132, 'q') + "\n   >"},
  };
  std::string script;
  // One "x" answer per case, so every ASKLIN call in the loop gets a line and none waits on input.
  for (std::size_t i = 0; i < std::size(cases); ++i) script += "x\n";
  type(script);
  std::string expected;
  for (const auto& c : cases) {
    std::string line(80, ' ');
    ASKLIN(c.question, line);
    expected += c.shown;
  }
  EXPECT_EQ(screen(), expected);
}

TEST_F(Asklin, CommentsGoAndLinesAreCutToTheirField) {
  // The first line loses its "! five" comment, and a line that is only a comment comes back all
  // blanks. The CR before the LF is dropped, and the 90 z's are cut to the 80-character field.
  type("5 ! five\n! note\nkeep\r\n" + std::string(90, 'z') + "\n");
  std::string line(80, 'x');
  ASKLIN("Q", line);
  EXPECT_EQ(line, fit("5", 80));
  ASKLIN("Q", line);
  EXPECT_EQ(line, std::string(80, ' '));
  ASKLIN("Q", line);
  EXPECT_EQ(line, fit("keep", 80));
  ASKLIN("Q", line);
  EXPECT_EQ(line, std::string(80, 'z'));
}

TEST_F(Asklin, MacroCommandsNeverReachTheCaller) {
  // "@X" and a bare "@" show the macro help, and "@q" outside a recording rings the bell. None of
  // these is returned, so only "answer" reaches the caller.
  type("@X\n@\n@q\nanswer\n");
  std::string line(80, ' ');
  ASKLIN("Q", line);
  EXPECT_EQ(trim_right(line), "answer");
  const std::string rule = " " + std::string(80, '-');
  const std::string help = "\n" + rule +
                           "\n The commands for creating and reading a macro file are:\n"
                           "  @M - Create a macro file\n"
                           "       The name of a file to hold the macro will be requested\n"
                           "  @Q - Terminate the macro file\n"
                           "  @R - Open and read a Macro file\n"
                           "       The name of the file containing the macro will be requested\n" +
                           rule + "\n\n";
  EXPECT_EQ(screen(), " Q >" + help + " Q >" + help + " Q > You are NOT writing to a macro file!\a\n Q >");
}

}  // namespace
}  // namespace vorn
