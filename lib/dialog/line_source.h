// The terminal line source shared by ASKLIN and the free-format reader, so that one buffered
// standard input feeds both. Internal to lib/dialog.
#pragma once
#include <string>

namespace vorn {

// One line from unit 5 (standard output flushed first); returns an I/O status.
int read_terminal_line(std::string& line);
// A terminal read that failed for good: says so when the input has ended, then STPIOERR.
[[noreturn]] void stop_terminal_read(int rc);

}  // namespace vorn
