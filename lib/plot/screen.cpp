// The screen layer over giza's PGPLOT interface: which giza device a screen option opens, its
// colours, the window requests the plots make, and a cursor that never waits on a device
// without one.
#include <cpgplot.h>

#include <cctype>
#include <cstring>
#include <optional>

#include "lib/base/os.h"
#include "lib/base/text.h"
#include "lib/plot/internal.h"
#include "lib/plot/plot.h"

namespace vorn {
namespace {

int open_count = 0;  // windows open now

// The giza device behind a screen option; VORN_PLOT_DEVICE replaces it (headless runs).
std::string giza_device() {
  std::optional<std::string> dev = os_getenv("VORN_PLOT_DEVICE");
  if (dev && !trim_left(trim_right(*dev)).empty()) return trim_left(trim_right(*dev));
  return "/xw";
}

}  // namespace

bool screen_on() { return open_count > 0 && trim_right(PLTCOM.DEVICE) != "Z"; }

int screen_open(std::string_view device) {
  int id = cpgopen(giza_device().c_str());
  if (id <= 0) return id;
  ++open_count;
  // "/GW" draws black on white, "/CGW" white on black.
  const bool black_on_white = trim_right(device) == "/GW";
  const float bg = black_on_white ? 1.0f : 0.0f;
  cpgscr(0, bg, bg, bg);
  cpgscr(1, 1.0f - bg, 1.0f - bg, 1.0f - bg);
  return id;
}

void screen_select(int id) {
  if (open_count == 0 || id <= 0) return;
  cpgslct(id);
}

void screen_clear_page() {
  if (open_count == 0) return;
  cpgeras();
  cpgask(0);
}

void window_restore() {
  if (open_count > 0) cpgupdt();
}

// giza cannot change the stacking order or the size of a window it has opened.
void window_not_on_top() {}
void window_maximise() {}

bool screen_cursor(float& x, float& y, char& key) {
  if (open_count == 0) return false;
  char answer[8] = {};
  int len = static_cast<int>(sizeof answer) - 1;
  cpgqinf("CURSOR", answer, &len);
  if (len < 3 || std::strncmp(answer, "YES", 3) != 0) return false;
  char ch = '\0';
  float cx = x, cy = y;
  if (cpgcurs(&cx, &cy, &ch) <= 0 || ch == '\0') return false;
  x = cx;
  y = cy;
  key = ch;
  return true;
}

void close_plot_windows() {
  for (int n = 1; n <= 8; ++n) {
    int& id = plot_run.windows[n];
    if (id > 0 && open_count > 0) {
      cpgslct(id);
      cpgclos();
      --open_count;
    }
    id = 0;
  }
  open_count = 0;
  plot_run.nplots = 0;
  plot_run.first_window = true;
  PLTCOM.PGID = 0;
}

}  // namespace vorn
