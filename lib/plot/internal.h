// Services and run state shared inside lib/plot only (tests reach them to start a fresh run).
#pragma once
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace vorn {

// ---- screen layer (screen.cpp): giza behind the window requests the plots make ----
// True while a screen window is open and DEVICE is not "Z": screen drawing goes ahead.
bool screen_on();
// Opens a window for "/GW" or "/CGW" with the colours each implies. Returns the identifier;
// 0 or less when the device cannot be opened.
int screen_open(std::string_view device);
void screen_select(int id);
void screen_clear_page();
// Empty when the screen device can open a window now; otherwise what stands in the way, to be
// told to the user.
std::string screen_unavailable();
// Drawing on the current window (nothing while screen_on() is false). A run of draws is drawn
// as joined polylines when any other screen call comes.
void screen_window(float xmin, float xmax, float ymin, float ymax);
void screen_move(float x, float y);
void screen_draw(float x, float y);
void screen_dot(float x, float y);
void screen_pen(int style, int colour, int width);
void screen_text(float x, float y, float size, float angle, std::string_view text);
// Draws what is pending and brings the window up to date: before every wait for the user.
void screen_update();
// The three window requests: restore the plot windows, take them out of the always-on-top
// order, maximise the active one. giza offers only the first (bring the window up to date).
void window_restore();
void window_not_on_top();
void window_maximise();
// One cursor event from (x, y); false when the device has no cursor or the read failed.
bool screen_cursor(float& x, float& y, char& key);

// ---- run state kept between calls ----
struct PlotRun {
  bool graf_done = false;      // SETGRAF has asked its questions
  int nplots = 0;              // plots opened so far
  int windows[9] = {};         // window identifiers, entries 1..8
  bool first_window = true;
  bool size_fixed = false;     // hardcopy page size set
  int pen_style = -1, pen_thick = -1, pen_color = -1;  // last recorded pen; -1 = none yet
  float curs_x = 0, curs_y = 0;                        // where the next cursor read starts
  bool rec_open = false;       // PLOTFL.TMP is open on RECUNIT
  int pages = 0;               // pages in the hardcopy output file
  std::string eps_title = std::string(80, ' ');
  std::string eps_name = std::string(8, ' ');
  // Pattern plot memory: scaling letter, y range, difference and tick-row locations.
  char scale = 'A';
  float ylo = 0, yhi = 0, diffy = 0, ticky = 0, tickstep = 0;
  bool stop_hook = false;
};
extern PlotRun plot_run;

// Closes the windows and the recording and forgets everything of the run (PLTCOM and PLTMRK
// included): the state of a program that has just started.
void plot_reset_run();

// Truncation toward zero; values no integer holds give the nearest limit, NaN gives 0.
inline int trunc_int(float v) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(v, -2.0e9f, 2.0e9f));
}

// Writes one line to the recording when recording is on.
void record(std::string_view line);
// Registers the stop hook that closes windows and the recording (once per run).
void plot_stop_hook();

}  // namespace vorn
