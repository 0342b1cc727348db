// The one-letter command menus of every editor: help, "$", unknown letters.
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"

namespace vorn {
namespace {

void show_help(const MenuSpec& spec) {
  for (const std::string& l : spec.help) unit_write(6, "(A)", l);
}

}  // namespace

char menu_ask(const MenuSpec& spec, int mode) {
  int m = mode;
  for (;;) {
    std::string answer(255, ' ');
    ASKSTR(spec.prompt, m, answer);
    UPSTRG(answer);
    const char c = answer[0];
    const bool help = c == ' ' || c == '?' || trim_right(answer) == "<?>";
    if (help && spec.help_answers) {
      show_help(spec);
      if (spec.fresh_after_help) m = 0;
      continue;
    }
    if (c == '$' && spec.dollar) {
      SYSCMD();
      continue;
    }
    if (!help && spec.letters.find(c) != std::string_view::npos) return c;
    if (spec.error_line.empty()) {
      unit_write(6, "(3A)", " *** Illegal option - ", std::string(1, c), spec.illegal_tail);
    } else {
      unit_write(6, "(A)", spec.error_line);
    }
    show_help(spec);
    m = 0;
  }
}

}  // namespace vorn
