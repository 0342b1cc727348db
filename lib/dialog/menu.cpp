// The one-letter command menus of every editor: help, "$", unknown letters.
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"

namespace vorn {
namespace {

void show_help(const MenuDef& menu) {
  for (const std::string& l : menu.help) unit_write(6, "(A)", l);
}

}  // namespace

char menu_ask(const MenuDef& menu, int mode) {
  int m = mode;
  for (;;) {
    std::string answer(255, ' ');
    ASKSTR(menu.prompt, m, answer);
    UPSTRG(answer);
    const char c = answer[0];
    // The help check comes before the letter lookup. A blank answer or "?" is therefore never
    // taken as a menu letter, even when help answers are switched off.
    const bool help = c == ' ' || c == '?' || trim_right(answer) == "<?>";
    if (help && menu.help_answers) {
      show_help(menu);
      if (menu.fresh_after_help) m = 0;
      continue;
    }
    if (c == '$' && menu.dollar) {
      SYSCMD();
      continue;
    }
    if (!help && menu.letters.find(c) != std::string_view::npos) return c;
    if (menu.error_line.empty()) {
      unit_write(6, "(3A)", " *** Illegal option - ", std::string(1, c), menu.illegal_tail);
    } else {
      unit_write(6, "(A)", menu.error_line);
    }
    show_help(menu);
    // After an unknown letter the rest of the answer line is dropped. The next question reads a
    // fresh line, whatever mode the caller gave.
    m = 0;
  }
}

}  // namespace vorn
