// Small system services: dates, environment, platform text, free unit numbers.
#include "lib/base/os.h"
#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"

namespace vorn {
namespace {

const char* const MONTHS[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const DAYS[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// 'Mmm dd hh:mm:ss yyyy'
std::string month_to_year(const DateTime& d) {
  // Months 1 to 12 map to indices 0 to 11; for example, (1 + 11) % 12 = 0 gives "Jan". The layout
  // is exactly 20 characters wide.
  return layout_write("(A,1X,I2,1X,I2.2,':',I2.2,':',I2.2,1X,I4)", MONTHS[(d.month + 11) % 12], d.day, d.hour,
                      d.minute, d.second, d.year);
}

}  // namespace

std::string GETDATIM() { return fit(month_to_year(os_now()), 20); }

// A modification time of 0 is taken as unknown and gives 24 blanks. Otherwise a 3-letter day and a
// blank are put before the 20-character date, which makes 24.
void PRGDATE(std::string& date) {
  std::time_t t = os_program_mtime();
  if (t == 0) {
    date.assign(24, ' ');
    return;
  }
  DateTime d = os_local_time(t);
  date = fit(std::string(DAYS[d.weekday % 7]) + " " + month_to_year(d), 24);
}

// The name ends at its first blank, so a blank-padded name finds the same variable. The return
// value is the size of VALUE, or 0 when the variable is unset or blank.
int GETENVAL(std::string_view name, std::string& value) {
  std::string_view key = name.substr(0, std::min(name.find(' '), name.size()));
  std::optional<std::string> v = os_getenv(key);
  assign(value, v ? *v : std::string());
  return is_blank(value) ? 0 : static_cast<int>(value.size());
}

void GETSYSNM(std::string& text) { assign(text, "Linux"); }

}  // namespace vorn
