#include "stop.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "array1.h"
#include "units.h"

namespace vorn {
namespace {
std::vector<std::function<void()>>& hooks() {
  static std::vector<std::function<void()>> h;
  return h;
}
}  // namespace

void on_stop(std::function<void()> hook) { hooks().push_back(std::move(hook)); }

void stop_with(std::string_view text, int status) {
  // A hook that stops again must not run the hooks twice.
  std::vector<std::function<void()>> hs;
  hs.swap(hooks());
  for (auto it = hs.rbegin(); it != hs.rend(); ++it) (*it)();
  unit_close_all();
  std::fflush(stdout);
  if (!text.empty()) std::fprintf(stderr, "STOP %.*s statement executed\n", static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
  std::exit(status);
}

void stop(std::string_view text) { stop_with(text, 0); }
void stop_error(std::string_view text) { stop_with(text, 1); }

void STPIOERR(int ierr, int iunit) {
  unit_write(6, "(A,I4,A,I3)", " *** An input/output error occurred, error number", ierr, " on unit", iunit);
  stop_error();
}

void index_fault(long index, long lo, long hi) {
  std::fprintf(stderr, " *** Table index %ld outside %ld to %ld ***\n", index, lo, hi);
  stop_error("Table index out of range");
}

}  // namespace vorn
