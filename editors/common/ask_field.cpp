#include "editors/common/ask_field.h"

#include "lib/base/layout.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"

namespace vorn {

void ask_real_for_field(std::string_view prompt, int mode, std::string_view field, float& v, std::string_view refusal) {
  const float old = v;
  for (;;) {
    ASKREAL(prompt, mode, v);
    if (layout_write(field, v).find('*') == std::string::npos) return;
    unit_write(6, "(A)", refusal);
    v = old;
    mode = 0;
  }
}

}  // namespace vorn
