// The screen layer over giza's PGPLOT interface: which giza device a screen option opens, its
// colours, runs of draws sent as polylines, the window requests the plots make, and a cursor
// that never waits on a device without one. Every giza call of the plotting layer is here.
#include <X11/Xlib.h>
#include <cpgplot.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <vector>

#include "lib/base/os.h"
#include "lib/base/text.h"
#include "lib/dialog/dialog.h"
#include "lib/plot/internal.h"
#include "lib/plot/plot.h"

namespace vorn {
namespace {

int open_count = 0;  // windows open now

// The graphics libraries, loaded only when a run first opens a plot or looks for a display: a
// run that draws nothing loads neither. Each call is the library's own, reached through its symbol.
#define VORN_GIZA_CALLS(X) X(cpgask) X(cpgclos) X(cpgcurs) X(cpgeras) X(cpgline) X(cpgopen) X(cpgpt1) X(cpgptxt) X(cpgqinf) X(cpgqvsz) X(cpgqwin) X(cpgscf) X(cpgsch) X(cpgsci) X(cpgscr) X(cpgslct) X(cpgsls) X(cpgslw) X(cpgupdt) X(cpgvsiz) X(cpgwnad)
#define VORN_X11_CALLS(X) X(XOpenDisplay) X(XCloseDisplay)
struct Libraries {
#define VORN_MEMBER(name) decltype(&::name) name = nullptr;
  VORN_GIZA_CALLS(VORN_MEMBER)
  VORN_X11_CALLS(VORN_MEMBER)
#undef VORN_MEMBER
  bool cpg = false, x = false;  // every symbol of the one and of the other was found
};

// Every symbol of a library, or none (false).
template <class Load>
bool load(const char* soname, Load&& each) {
  void* h = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!h) return false;
  if (each(h)) return true;
  dlclose(h);
  return false;
}

Libraries& load_libraries(bool with_giza) {
  static Libraries lib;
  static bool giza_tried = false, x_tried = false;
  if (!x_tried) {
    x_tried = true;
    lib.x = load(VORN_X11_SONAME, [](void* h) {
      bool all = true;
#define VORN_LOAD(name) all = all && (lib.name = reinterpret_cast<decltype(&::name)>(dlsym(h, #name))) != nullptr;
      VORN_X11_CALLS(VORN_LOAD)
      return all;
    });
  }
  if (with_giza && !giza_tried) {
    giza_tried = true;
    lib.cpg = load(VORN_CPGPLOT_SONAME, [](void* h) {
      bool all = true;
      VORN_GIZA_CALLS(VORN_LOAD)
#undef VORN_LOAD
      return all;
    });
  }
  return lib;
}

// The libraries as loaded so far; the plotting library's calls are made only once a window is open.
Libraries& giza() { return load_libraries(false); }


// The giza device behind a screen option; VORN_PLOT_DEVICE replaces it (headless runs).
std::string giza_device() {
  std::optional<std::string> dev = os_getenv("VORN_PLOT_DEVICE");
  if (dev && !trim_left(trim_right(*dev)).empty()) return trim_left(trim_right(*dev));
  return "/xw";
}

// giza's X window device, named "/xw" or "/xwin" in any case, alone or after a file name.
bool needs_display(const std::string& device) {
  const std::size_t slash = device.rfind('/');
  if (slash == std::string::npos) return false;
  std::string type = device.substr(slash + 1);
  upcase(type);
  return type == "XW" || type == "XWIN";
}

// giza strokes every cpgdraw as a path of its own and forgets the pen after it, so a move
// followed by draws would show only the first segment. The points of a run of draws are kept
// here and drawn as polylines of a few points each, joined end to end, before any other giza call.
struct Polyline {
  std::vector<float> x, y;
  float pen_x = 0, pen_y = 0;  // where the pen rests
};
Polyline line;

// Points of one cpgline call: cairo's cost for a long path that crosses itself (a noisy
// pattern squeezed into few pixels) grows much faster than its length, so a run is drawn in
// short pieces, each starting where the last ended.
constexpr std::size_t PIECE = 32;

void draw_pending() {
  const std::size_t n = line.x.size();
  for (std::size_t from = 0; open_count > 0 && from + 1 < n; from += PIECE - 1) {
    const std::size_t count = std::min(PIECE, n - from);
    giza().cpgline(static_cast<int>(count), line.x.data() + from, line.y.data() + from);
  }
  line.x.clear();
  line.y.clear();
}

void start_at(float x, float y) {
  line.x.assign(1, x);
  line.y.assign(1, y);
  line.pen_x = x;
  line.pen_y = y;
}

}  // namespace

bool screen_on() { return open_count > 0 && trim_right(PLTCOM.DEVICE) != "Z"; }

std::string screen_unavailable() {
  if (!needs_display(giza_device())) return "";
  const std::optional<std::string> display = os_getenv("DISPLAY");
  if (!display || trim_right(*display).empty()) {
    return " *** No graphics window can be opened: DISPLAY is not set (choose Z for no screen graphics)";
  }
  if (Display* d = giza().x ? giza().XOpenDisplay(nullptr) : nullptr) {
    giza().XCloseDisplay(d);
    return "";
  }
  return " *** No graphics window can be opened: the X display DISPLAY=" + trim_right(*display) +
         " does not answer (choose Z for no screen graphics)";
}

int screen_open(std::string_view device) {
  draw_pending();
  if (!load_libraries(true).cpg) return 0;
  int id = giza().cpgopen(giza_device().c_str());
  if (id <= 0) return id;
  ++open_count;
  on_terminal_wait(screen_update);
  // "/GW" draws black on white, "/CGW" white on black.
  const bool black_on_white = trim_right(device) == "/GW";
  const float bg = black_on_white ? 1.0f : 0.0f;
  giza().cpgscr(0, bg, bg, bg);
  giza().cpgscr(1, 1.0f - bg, 1.0f - bg, 1.0f - bg);
  return id;
}

void screen_select(int id) {
  if (open_count == 0 || id <= 0) return;
  draw_pending();
  giza().cpgslct(id);
}

void screen_clear_page() {
  if (open_count == 0) return;
  draw_pending();
  giza().cpgeras();
  giza().cpgask(0);
}

void screen_window(float xmin, float xmax, float ymin, float ymax) {
  if (!screen_on()) return;
  draw_pending();
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  giza().cpgqvsz(1, &x1, &x2, &y1, &y2);
  giza().cpgvsiz(x1, x2, y1, y2);
  giza().cpgwnad(xmin, xmax, ymin, ymax);
}

void screen_move(float x, float y) {
  if (!screen_on()) return;
  draw_pending();
  start_at(x, y);
}

void screen_draw(float x, float y) {
  if (!screen_on()) return;
  // A draw after anything else starts from where the pen rests.
  if (line.x.empty()) start_at(line.pen_x, line.pen_y);
  line.x.push_back(x);
  line.y.push_back(y);
  line.pen_x = x;
  line.pen_y = y;
}

void screen_dot(float x, float y) {
  if (!screen_on()) return;
  draw_pending();
  giza().cpgpt1(x, y, 1);
}

void screen_pen(int style, int colour, int width) {
  if (!screen_on()) return;
  draw_pending();
  giza().cpgsls(style);
  giza().cpgsci(colour);
  giza().cpgslw(width);
}

void screen_text(float x, float y, float size, float angle, std::string_view text) {
  if (!screen_on()) return;
  draw_pending();
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  giza().cpgqwin(&x1, &x2, &y1, &y2);
  giza().cpgslw(1);
  giza().cpgscf(1);
  giza().cpgsch(size * 72.0f / (y2 - y1));
  const std::string s(text);
  giza().cpgptxt(x, y, angle, 0.0f, s.c_str());
}

void screen_update() {
  if (!screen_on()) return;
  draw_pending();
  giza().cpgupdt();
}

void window_restore() { screen_update(); }

// giza cannot change the stacking order or the size of a window it has opened.
void window_not_on_top() {}
void window_maximise() {}

bool screen_cursor(float& x, float& y, char& key) {
  if (open_count == 0) return false;
  screen_update();
  char answer[8] = {};
  int len = static_cast<int>(sizeof answer) - 1;
  giza().cpgqinf("CURSOR", answer, &len);
  if (len < 3 || std::strncmp(answer, "YES", 3) != 0) return false;
  char ch = '\0';
  float cx = x, cy = y;
  if (giza().cpgcurs(&cx, &cy, &ch) <= 0 || ch == '\0') return false;
  x = cx;
  y = cy;
  key = ch;
  return true;
}

void close_plot_windows() {
  draw_pending();
  for (int n = 1; n <= 8; ++n) {
    int& id = plot_run.windows[n];
    if (id > 0 && open_count > 0) {
      giza().cpgslct(id);
      giza().cpgclos();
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
