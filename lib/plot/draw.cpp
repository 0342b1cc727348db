// Drawing primitives: each draws on the screen window and, while a recording is open, appends
// the same drawing as HP-GL (option A) or PostScript (B to E) in device units to PLOTFL.TMP.
#include <algorithm>
#include <cmath>

#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/numeric/numeric.h"
#include "lib/plot/internal.h"
#include "lib/plot/plot.h"

namespace vorn {
namespace {

bool hpgl() { return PLTCOM.HCOPT == "A"; }
bool colour_ps() { return PLTCOM.HCOPT == "D" || PLTCOM.HCOPT == "E"; }


// Maps a plot coordinate onto the device raster and truncates the result. For example, with HXMIN
// 0, HXRANGE 25 and HCWIDTH 10000, x = 12.5 gives 5000. device_y does the same using the y fields.
int device_x(float x) { return trunc_int((x - PLTCOM.HXMIN) * static_cast<float>(PLTCOM.HCWIDTH) / PLTCOM.HXRANGE); }
int device_y(float y) { return trunc_int((y - PLTCOM.HYMIN) * static_cast<float>(PLTCOM.HCHEIGHT) / PLTCOM.HYRANGE); }

// Suite colour k (1..7): PGPLOT colour index and the RGB of colour PostScript.
constexpr int IMAP[8] = {0, 1, 2, 4, 3, 7, 6, 5};
// Indexed by the colour that fold(ICOLOR, 7) returns, which is 1..7, so row 0 is never read. IMAP
// is indexed the same way.
constexpr float RGB[8][3] = {{0, 0, 0},       {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f},
                             {0.0f, 1.0f, 0.0f}, {0.8f, 0.4f, 0.0f}, {0.8f, 0.0f, 0.8f}, {0.0f, 0.8f, 0.8f}};

// Indexed by fold(ISTYLE, 5), which is 1..5, so entry 0 is never used.
const char* const HPGL_STYLE[6] = {"", "LT", "LT1,0.5,1", "LA1,1;LT2,2,1", "LA1,1;LT3,4,1", "LA1,1;LT4,4,1"};
const char* const PS_STYLE[6] = {"", "[] 0 sd", "[8 8] 0 sd", "[32 8] 16 sd", "[16 8] 8 sd", "[32 8 8 8] 16 sd"};

// 1..n for any integer: callers pass 1 and more, anything else folds into the range.
int fold(int v, int n) { return ((v - 1) % n + n) % n + 1; }

// PostScript strings end at an unbalanced ")" and take "\" as an escape: both are escaped.
std::string ps_string(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '(' || c == ')') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

// Writes only while a hard-copy option is chosen (HCOPT not blank), recording is not paused and
// the run's plot file is open. Every primitive's file output passes through here.
void record(std::string_view line) {
  if (PLTCOM.HCOPT == " " || PLTCOM.RECORDING != 1 || !plot_run.rec_open) return;
  unit_write_line(PLTCOM.RECUNIT, line);
}

// In PostScript each move starts its path with "n", and the path is ended only by the "st" that
// PLTSTRK records. HP-GL has no stroke command, which is why PLTSTRK writes nothing for option A.
void PLTMOVE(float X, float Y) {
  screen_move(X, Y);
  if (hpgl()) {
    record(layout_write("(A,I5,A,I5,A)", " PU", device_x(X), ",", device_y(Y), ";"));
  } else {
    record(layout_write("(A,2I5,A)", "n ", device_x(X), device_y(Y), " m"));
  }
}

void PLTDRAW(float X, float Y) {
  screen_draw(X, Y);
  if (hpgl()) {
    record(layout_write("(A,I5,A,I5,A)", " PD", device_x(X), ",", device_y(Y), ";"));
  } else {
    record(layout_write("(2I5,A)", device_x(X), device_y(Y), " l"));
  }
}

void PLTSTRK() {
  if (!hpgl()) record("st");
}

// Pausing stops only the file output; the screen keeps drawing. With no hard-copy option chosen,
// the flag is left alone.
void HCPAUSE() {
  if (PLTCOM.HCOPT != " ") PLTCOM.RECORDING = 0;
}

void HCRESUME() {
  if (PLTCOM.HCOPT != " ") PLTCOM.RECORDING = 1;
}

// A type outside 0..5 falls back to 0, the dot, and a negative size becomes 0.01.
void SETMARK(int ITYPE, float SIZE) {
  PLTMRK.MARKTYP = (ITYPE >= 0 && ITYPE <= 5) ? ITYPE : 0;
  PLTMRK.MARKSIZ = SIZE >= 0 ? SIZE : 0.01f;
}

// h is half the mark size. The two-stroke marks stroke between their strokes because each PLTMOVE
// starts a new PostScript path. Every mark ends with a stroke and a move back to (X, Y), so a
// following PLTDRAW continues from the point itself.
void PLTMARK(float X, float Y) {
  const float h = 0.5f * PLTMRK.MARKSIZ;
  switch (PLTMRK.MARKTYP) {
    case 1:
      PLTMOVE(X, Y - h);
      PLTDRAW(X, Y + h);
      break;
    case 2:
      PLTMOVE(X, Y - h);
      PLTDRAW(X, Y + h);
      PLTSTRK();
      PLTMOVE(X - h, Y);
      PLTDRAW(X + h, Y);
      break;
    case 3:
      PLTMOVE(X - h, Y - h);
      PLTDRAW(X + h, Y + h);
      PLTSTRK();
      PLTMOVE(X + h, Y - h);
      PLTDRAW(X - h, Y + h);
      break;
    case 4:
      PLTMOVE(X - h, Y - h);
      PLTDRAW(X + h, Y - h);
      PLTDRAW(X + h, Y + h);
      PLTDRAW(X - h, Y + h);
      PLTDRAW(X - h, Y - h);
      break;
    case 5:
      PLTMOVE(X - h, Y);
      PLTDRAW(X, Y - h);
      PLTDRAW(X + h, Y);
      PLTDRAW(X, Y + h);
      PLTDRAW(X - h, Y);
      break;
    default:
      PLTMOVE(X, Y);
      screen_dot(X, Y);
      record(hpgl() ? "PD;PU;" : " 1 1 rlineto");
      break;
  }
  PLTSTRK();
  PLTMOVE(X, Y);
}

// Out-of-range values fold rather than fail: ICOLOR 9 gives ((8 % 7) + 7) % 7 + 1 = 2, and ICOLOR
// 0 gives 7. Any nonzero ITHICK counts as thick. The screen pen is always set. The file gets only
// the attributes that changed since the last recorded ones in plot_run, and only while recording.
void SETPEN(int ISTYLE, int ITHICK, int ICOLOR) {
  const int k = fold(ICOLOR, 7);
  const int s = fold(ISTYLE, 5);
  const int t = ITHICK != 0 ? 1 : 0;
  screen_pen(s, IMAP[k], t ? 4 : 2);
  if (PLTCOM.HCOPT == " " || PLTCOM.RECORDING != 1) return;
  PlotRun& r = plot_run;
  if (k != r.pen_color) {
    // Colour is written only for colour PostScript, but pen_color is still updated, so a later
    // unchanged colour writes nothing.
    if (colour_ps()) record(layout_write("(3F4.1,A)", RGB[k][0], RGB[k][1], RGB[k][2], " srgb"));
    r.pen_color = k;
  }
  if (t != r.pen_thick) {
    if (hpgl()) {
      record(t ? "WU1;PW0.50,1" : "WU1;PW0.25,1");
    } else {
      record(t ? "6 slw" : "3 slw");
    }
    r.pen_thick = t;
  }
  if (s != r.pen_style) {
    record(hpgl() ? HPGL_STYLE[s] : PS_STYLE[s]);
    r.pen_style = s;
  }
}

void PLTTEXT(float X, float Y, float SIZE, float ANGLE, std::string_view TEXT) {
  screen_text(X, Y, SIZE, ANGLE, TEXT);
  PLTMOVE(X, Y);
  if (PLTCOM.HCOPT == " " || PLTCOM.RECORDING != 1) return;
  if (hpgl()) {
    record(layout_write("(A,2F8.5)", "DI", COSDEG(ANGLE), SINDEG(ANGLE)));
    const float w = SIZE * 17.0f / PLTCOM.HXRANGE;
    const float height = w * 1.48f;
    record(layout_write("(A,2F8.5)", "SI", w, height));
    record(std::string("LB") + std::string(TEXT) + '\x03');
    return;
  }
  // Empty text still gets a length of 1. The font size scales SIZE by 5530 / HXRANGE, and a
  // nonzero angle wraps the text in gct/gr around the rotation.
  const int len = std::clamp(static_cast<int>(TEXT.size()), 1, 128);
  const int font = trunc_int(SIZE * 5530.0f / PLTCOM.HXRANGE);
  const int angle = trunc_int(std::round(ANGLE));
  record(layout_write("(A,I4,A)", "Cf", font, " sf"));
  if (angle != 0) {
    record("gct");
    record(layout_write("(I4,A)", angle, " r"));
  }
  record("(" + ps_string(fit(TEXT, static_cast<std::size_t>(len))) + ") s");
  if (angle != 0) record("gr");
}

void PLTLINE(const Array1<float>& X, const Array1<float>& Y, int N, int MODE) {
  const PltCom& p = PLTCOM;
  // The point count is capped by both array sizes. With MODE 0 every point is joined and the line
  // is stroked at the end; a positive MODE k skips points, and a negative MODE marks them instead.
  const int n = std::min({N, X.size(), Y.size()});
  if (n < 1) return;
  const int k = MODE == 0 ? 1 : std::abs(MODE);
  const float wx = p.WXMAX - p.WXMIN, wy = p.WYMAX - p.WYMIN;
  // Points outside the data window go on the frame edge.
  auto point = [&](int i, bool first) {
    // Each offset is clamped between 0 and the window width, whichever sign that width has. For
    // example, WXMIN 0, WXMAX 10, XRANGE 20, XORG 2 sends X = 15 to 10 * 20 / 10 + 2 = 22.
    const float x = std::clamp(X[i] - p.WXMIN, std::min(0.0f, wx), std::max(0.0f, wx)) * p.XRANGE / wx + p.XORG;
    const float y = std::clamp(Y[i] - p.WYMIN, std::min(0.0f, wy), std::max(0.0f, wy)) * p.YRANGE / wy + p.YORG;
    if (MODE < 0) {
      PLTMARK(x, y);
    } else if (first) {
      PLTMOVE(x, y);
    } else {
      PLTDRAW(x, y);
    }
  };
  point(1, true);
  // After point 1, this visits points 2, 2 + k, and so on. For n = 10 and k = 3, count = 11 / 3 =
  // 3, so points 2, 5 and 8 are visited.
  const int count = (n + k - 2) / k;
  for (int j = 0; j < count; ++j) point(2 + j * k, false);
  if (MODE == 0) PLTSTRK();
}

}  // namespace vorn
