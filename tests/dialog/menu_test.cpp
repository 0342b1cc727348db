/*
 * Checks how menu_ask reads a menu answer from typed input. Each table case starts from base_menu,
 * lets an optional vary function change one setting, types the script into the test terminal, and
 * compares both the returned letter and the full screen transcript. The second test shows that a $
 * answer asks for a system command on the next line and runs it. The tokens after the letter on
 * the $ line are left for later questions.
 */
#include <gtest/gtest.h>

#include <functional>

#include "lib/dialog/dialog.h"
#include "tests/support/terminal.h"

namespace vorn {
namespace {

// The screen form of base_menu's help lines, each ending in a newline.
const char* const HELP = " Cmds:\n  L   - List\n  X   - Exit\n";
// The typed q in the cases appears here in upper case.
const char* const ILLEGAL_Q = " *** Illegal option - Q - try again ***\n";

// The prompt "Cmd" is shown as " Cmd >". Only L and X are offered unless a case's vary changes
// letters.
MenuDef base_menu() {
  MenuDef m;
  m.prompt = "Cmd";
  m.help = {" Cmds:", "  L   - List", "  X   - Exit"};
  m.letters = "LX";
  return m;
}

// vary is null for cases that use base_menu unchanged. mode is passed to menu_ask, and letter and
// screen are the expected result and transcript.
struct MenuCase {
  const char* what;
  std::function<void(MenuDef&)> vary;
  int mode;
  std::string script;
  char letter;
  std::string screen;
};

using Menu = test::Terminal;

// For example, "? X\nl\n" in mode 1 shows help, drops the X left on that line, reads the fresh
// line and returns the lower-case l as 'L'.
TEST_F(Menu, HelpUnknownLettersAndVariants) {
  const MenuCase cases[] = {
      {"? gives help, then a fresh line", nullptr, 1, "? X\nl\n", 'L', std::string(" Cmd >") + HELP + " Cmd >"},
      {"<?> and a blank line give help", nullptr, 0, "<?>\n\nx\n",  'X',
       std::string(" Cmd >") + HELP + " Cmd >" + HELP + " Cmd >"},
      {"a letter not offered", nullptr, 1, "q\nX\n", 'X', std::string(" Cmd >") + ILLEGAL_Q + HELP + " Cmd >"},
      {"no $ in this menu", [](MenuDef& m) { m.dollar = false; }, 1, "$\nL\n", 'L',
       std::string(" Cmd > *** Illegal option - $ - try again ***\n") + HELP + " Cmd >"},
      {"its own error line, also for ? and blank",
       [](MenuDef& m) {
         m.error_line = " ERROR - unrecognized command";
         m.help_answers = false;
       },
       1, "?\nq\nL\n", 'L',
       std::string(" Cmd > ERROR - unrecognized command\n") + HELP + " Cmd > ERROR - unrecognized command\n" + HELP +
           " Cmd >"},
      {"another ending of the illegal line", [](MenuDef& m) { m.illegal_tail = " -try again"; }, 1, "q\nX\n", 'X',
       std::string(" Cmd > *** Illegal option - Q -try again\n") + HELP + " Cmd >"},
      {"help keeps typed-ahead commands when asked", [](MenuDef& m) { m.fresh_after_help = false; }, 1,
       "? X\n", 'X', std::string(" Cmd >") + HELP},
      {"but an unknown letter still starts a fresh line", [](MenuDef& m) { m.fresh_after_help = false; }, 1,
       "q X\nL\n", 'L', std::string(" Cmd >") + ILLEGAL_Q + HELP + " Cmd >"},
      {"letters offered only in some states", [](MenuDef& m) { m.letters = "X"; }, 1, "L\nX\n", 'X',
       std::string(" Cmd > *** Illegal option - L - try again ***\n") + HELP + " Cmd >"},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Resets the shared input state so a case does not inherit tokens left over by the previous
    // case's script.
    INPCOM = InpCom{};
    MenuDef m = base_menu();
    if (c.vary) c.vary(m);
    type(c.script);
    // Each expected screen starts at its own first prompt, so take_screen must yield only this
    // case's output.
    EXPECT_EQ(menu_ask(m, c.mode), c.letter);
    EXPECT_EQ(take_screen(), c.screen);
  }
}

TEST_F(Menu, DollarRunsOneCommandAndArgumentsFollowOnTheLine) {
  // The system command creates this file, so the file's existence proves the command ran.
  const std::string flag = dir.file("ran");
  // Line one is $, then the letter D, then 5 for a later question. Line two is the command itself.
  type("$ D 5\ntouch " + flag + "\n");
  MenuDef m = base_menu();
  m.letters = "DLX";
  EXPECT_EQ(menu_ask(m), 'D');
  int n = 0;
  // The 5 left on the $ line answers this question, which is why no "Which" prompt appears on the
  // screen.
  ASKINT("Which", 1, n);
  EXPECT_EQ(n, 5);
  EXPECT_TRUE(test::exists(flag));
  EXPECT_EQ(screen(), " Cmd > Enter system command >");
}

}  // namespace
}  // namespace vorn
