// Graphics set-up once per run, the opening of a plot (eight screen windows reused in turn,
// a fresh PLOTFL.TMP recording), the plot and data transforms and the cursor.
#include <cctype>
#include <cstring>

#include "lib/base/os.h"
#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "lib/plot/internal.h"
#include "lib/plot/plot.h"

namespace vorn {

PltCom PLTCOM;
PltMrk PLTMRK;
PlotRun plot_run;

namespace {

constexpr int SCREEN = 6;

void say(std::string_view text) { unit_write(SCREEN, "(A)", text); }

bool no_screen() { return trim_right(PLTCOM.DEVICE) == "Z"; }

void close_recording(CloseStatus how) {
  if (plot_run.rec_open) unit_close(PLTCOM.RECUNIT, how);
  plot_run.rec_open = false;
  PLTCOM.RECORDING = 0;
}

void screen_option_help() {
  say(" Graphics screen option:");
  say("  A    black on white graphics always on top");
  say("  B    white on black graphics always on top");
  say("  C    black on white graphics not on top");
  say("  D    white on black graphics not on top");
  say("  Z    No screen graphics; only hardcopy");
}

void hardcopy_option_help() {
  say(" High resolution hardcopy device:");
  say("  A    HP Laserjet printer");
  say("  B    PostScript printer");
  say("  C    EPS PostScript file");
  say("  D    Color PostScript printer");
  say("  E    Color EPS PostScript file");
}

// A one-letter answer among `letters`; "AB" and blank are not one letter.
bool one_of(const std::string& answer, const char* letters) {
  return answer[0] != ' ' && std::strchr(letters, answer[0]) != nullptr && is_blank(cols(answer, 2, static_cast<int>(answer.size())));
}

}  // namespace

void plot_stop_hook() {
  if (plot_run.stop_hook) return;
  plot_run.stop_hook = true;
  on_stop([] {
    close_plot_windows();
    close_recording(CloseStatus::Delete);
  });
}

void plot_reset_run() {
  close_plot_windows();
  close_recording(CloseStatus::Delete);
  if (PLTCOM.OUTUNIT != 0) unit_close(PLTCOM.OUTUNIT);
  const bool hook = plot_run.stop_hook;
  PLTCOM = PltCom{};
  PLTMRK = PltMrk{};
  plot_run = PlotRun{};
  plot_run.stop_hook = hook;
}

void SETGRAF(std::string_view FNAME) {
  if (plot_run.graf_done) return;
  PltCom& p = PLTCOM;
  p.DEVICE = blanks(8);
  int mode = 1;
  for (;;) {
    ASKSTR("Enter graphic screen option (<?>,A,B,C,D,Z)", mode, p.DEVICE);
    UPSTRG(p.DEVICE);
    mode = 1;
    if (!one_of(p.DEVICE, "ABCDZ")) {
      screen_option_help();
      continue;
    }
    // A window option is refused now, not at the first plot after every other question.
    const std::string why = p.DEVICE[0] == 'Z' ? std::string() : screen_unavailable();
    if (why.empty()) break;
    say(why);
    // The rest of the line answered the questions that follow a window option.
    p.DEVICE = blanks(8);
    mode = 0;
  }
  p.PGID = 0;
  const char screen = p.DEVICE[0];
  p.ONTOP = (screen == 'C' || screen == 'D') ? 0 : 1;
  if (screen == 'A' || screen == 'C') p.DEVICE = fit("/GW", 8);
  if (screen == 'B' || screen == 'D') p.DEVICE = fit("/CGW", 8);

  bool save = true;
  if (screen != 'Z') {
    std::string answer = "N";
    ASKSTR("Do you want to save graphics output (Y,<N>)?", 1, answer);
    UPSTRG(answer);
    save = answer[0] == 'Y';
  }
  p.HCOPT = " ";
  if (save) {
    for (;;) {
      ASKSTR("Enter hardcopy option (<?>,A,B,C,D,E)", 1, p.HCOPT);
      UPSTRG(p.HCOPT);
      if (one_of(p.HCOPT, "ABCDE")) break;
      hardcopy_option_help();
    }
  }
  // EPS files (C, E) get their names plot by plot.
  std::string ext;
  if (p.HCOPT == "A") ext = ".HGL";
  if (p.HCOPT == "B" || p.HCOPT == "D") ext = ".PS";
  p.OUTNAME = fit(trim_right(FNAME) + ext, 255);
  plot_run.graf_done = true;
}

void PLTOPN() {
  PltCom& p = PLTCOM;
  PlotRun& r = plot_run;
  if (!no_screen()) {
    if (!r.first_window) window_restore();
    if (r.nplots < 8) {
      ++r.nplots;
      p.PGID = screen_open(p.DEVICE);
      if (p.PGID <= 0) {
        p.PGID = 0;
        stop_error("Error: cannot set graphics mode");
      }
      plot_stop_hook();
      unit_write(SCREEN, "(A,I2,A)", " Plot number", r.nplots, " is current");
      if (r.first_window) {
        window_restore();
        r.first_window = false;
      } else {
        window_maximise();
      }
      r.windows[r.nplots] = p.PGID;
    } else {
      const int w = r.nplots % 8 + 1;
      ++r.nplots;
      unit_write(SCREEN, "(A,I2,A)", " Plot number", w, " will be replaced");
      screen_select(r.windows[w]);
      window_maximise();
    }
    screen_clear_page();
    if (p.ONTOP == 0) window_not_on_top();
  }
  p.RECORDING = 0;
  if (p.HCOPT != " ") {
    if (!r.size_fixed) {
      p.HCWIDTH = p.HCOPT == "A" ? 10364 : 3299;
      p.HCHEIGHT = p.HCOPT == "A" ? 7961 : 2549;
      r.size_fixed = true;
    }
    close_recording(CloseStatus::Delete);
    int unit = 10;
    FNDUNIT(unit);
    p.RECUNIT = unit;
    // The run's own, with no name: no other run or user shares it, and nothing of it is left.
    if (unit_open(unit, "", FileStatus::Scratch, Access::Sequential) != IO_OK) {
      std::string dir;
      int err = 0;
      unit_last_failure(unit, dir, err);
      // As any output that cannot be written whole: the run fails, saying where and why.
      say(" *** The plot's scratch file cannot be made in " + dir + ": " + os_reason(err) + " ***");
      stop_error();
    }
    r.rec_open = true;
    plot_stop_hook();
    p.RECORDING = 1;
    if (p.HCOPT == "A") record(" IP;SP1;VS;PA;WU0");
  }
  SETPEN(1, 1, 1);
}

void SETWIND(float XMIN, float XMAX, float YMIN, float YMAX) {
  PltCom& p = PLTCOM;
  p.WXMIN = XMIN;
  p.WXMAX = XMAX;
  p.WYMIN = YMIN;
  p.WYMAX = YMAX;
  p.XRANGE = XMAX - XMIN;
  p.YRANGE = YMAX - YMIN;
  screen_window(XMIN, XMAX, YMIN, YMAX);
  if (p.HCOPT != " ") {
    p.HXMIN = XMIN;
    p.HYMIN = YMIN;
    p.HXRANGE = XMAX - XMIN;
    p.HYRANGE = YMAX - YMIN;
  }
}

void SETXFRM(float X1, float X2, float Y1, float Y2) {
  PltCom& p = PLTCOM;
  p.XORG = X1;
  p.XRANGE = X2 - X1;
  p.YORG = Y1;
  p.YRANGE = Y2 - Y1;
}

void CURSDAT(float XC, float YC, float& XD, float& YD) {
  const PltCom& p = PLTCOM;
  XD = p.WXMIN + (XC - p.XORG) * (p.WXMAX - p.WXMIN) / p.XRANGE;
  YD = p.WYMIN + (YC - p.YORG) * (p.WYMAX - p.WYMIN) / p.YRANGE;
}

void RDCURS(float& X, float& Y, std::string& KEY) {
  KEY = "X";
  if (no_screen()) {
    X = 0;
    Y = 0;
    return;
  }
  float x = plot_run.curs_x, y = plot_run.curs_y;
  char key = 'X';
  // No cursor, or a read that failed: "X", so the caller's loop ends.
  if (!screen_cursor(x, y, key)) key = 'X';
  key = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
  if (key == 'A') key = 'W';
  if (key == 'D') key = 'H';
  plot_run.curs_x = x;
  plot_run.curs_y = y;
  X = x;
  Y = y;
  KEY = std::string(1, key);
}

}  // namespace vorn
