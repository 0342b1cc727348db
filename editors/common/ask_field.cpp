/*
 * Asks for real values again until their record field can hold them, and stops the run before a
 * record holding an overflowing value is written. ask_real_for_field passes a layout test to
 * ask_real_until, and write_checked runs check_stored before WRITEXP.
 */
#include "editors/common/ask_field.h"

#include <string>

#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"

namespace vorn {

void ask_real_until(std::string_view prompt, int mode, float& v, const std::function<bool(float)>& fits,
                    std::string_view refusal) {
  const float old = v;
  for (;;) {
    ASKREAL(prompt, mode, v);
    // The loop has no retry limit: it ends only when FITS accepts an answer.
    if (fits(v)) return;
    unit_write(6, "(A)", refusal);
    v = old;
    mode = 0;
  }
}

void ask_real_for_field(std::string_view prompt, int mode, std::string_view field, float& v, std::string_view refusal) {
  ask_real_until(prompt, mode, v, [field](float x) { return layout_fits(field, x); }, refusal);
}

void check_stored(std::string_view key, bool overflow) {
  if (!overflow) return;
  unit_write(6, "(3A)", " *** ERROR - A value too large for its field would be stored in ", fit(key, 12), " ***");
  stop_error();
}

void write_checked(int iexp, std::string_view key, std::string_view value, bool overflow) {
  // The check comes first so that an overflowing value stops the run before WRITEXP can store it.
  check_stored(key, overflow);
  WRITEXP(iexp, key, value);
}

}  // namespace vorn
