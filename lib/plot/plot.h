// The plotting layer: graphics set-up and screen windows, drawing primitives that also record
// HP-GL or PostScript into PLOTFL.TMP, the hardcopy output files, axes and the pattern plot.
// Owns PLTCOM and PLTMRK, the screen windows and the recording. Never reads standard input
// itself (questions go through lib/dialog) and never leaves a cursor loop waiting on a device
// without a cursor.
//
// Plot units: the window -1..13 by -1.7..8.3, the frame 0..12.5 by 0..7.5. Data units map onto
// the frame through WXMIN..WXMAX, WYMIN..WYMAX (PLTLINE only).
//
// Screen devices: DEVICE "/GW" (black on white) and "/CGW" (white on black) open giza's X window
// device; when the environment variable VORN_PLOT_DEVICE is set, they open that giza device
// instead (tests use "/null"). A device without a cursor answers every cursor read with "X".
// SETGRAF refuses a window option while no X display answers, so that Z can be chosen. The
// windows are brought up to date before every wait at the terminal.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "lib/base/array1.h"
#include "lib/base/limits.h"

namespace vorn {

struct PltCom {
  float WXMIN = 0, WXMAX = 0, WYMIN = 0, WYMAX = 0;
  float XRANGE = 0, YRANGE = 0;
  float XORG = 0, YORG = 0;
  std::string DEVICE = std::string(8, ' ');   // "/GW", "/CGW" or "Z"
  int ONTOP = 1;
  int HCWIDTH = 0, HCHEIGHT = 0;
  int RECUNIT = 0;                             // unit of PLOTFL.TMP
  int OUTUNIT = 0;                             // unit of the hardcopy file; 0 = none open
  int RECORDING = 0;
  std::string OUTNAME = std::string(255, ' ');
  std::string HCOPT = std::string(1, ' ');     // blank or "A".."E"
  float HXMIN = 0, HYMIN = 0, HXRANGE = 0, HYRANGE = 0;
  int PGID = 0;
};
extern PltCom PLTCOM;

struct PltMrk {
  int MARKTYP = 0;       // 0 dot, 1 bar, 2 plus, 3 cross, 4 square, 5 diamond
  float MARKSIZ = 0.01f;
};
extern PltMrk PLTMRK;

// ---- set-up, windows, transforms, cursor ----
void SETGRAF(std::string_view FNAME);
void PLTOPN();
void SETWIND(float XMIN, float XMAX, float YMIN, float YMAX);
void SETXFRM(float X1, float X2, float Y1, float Y2);
void CURSDAT(float XC, float YC, float& XD, float& YD);
// KEY is one character: "W", "H", "X" or the key typed.
void RDCURS(float& X, float& Y, std::string& KEY);
// Closes every screen window (the program's end of run; also run by a stop).
void close_plot_windows();

// ---- primitives (plot units) ----
void PLTMOVE(float X, float Y);
void PLTDRAW(float X, float Y);
void PLTSTRK();
void HCPAUSE();
void HCRESUME();
void SETMARK(int ITYPE, float SIZE);
void PLTMARK(float X, float Y);
void SETPEN(int ISTYLE, int ITHICK, int ICOLOR);
void PLTTEXT(float X, float Y, float SIZE, float ANGLE, std::string_view TEXT);
// Points 1..N of X and Y in data units; N is cut to the arrays. MODE 0 line, < 0 markers,
// |MODE| > 1 takes every |MODE|-th point after the first.
void PLTLINE(const Array1<float>& X, const Array1<float>& Y, int N, int MODE);

// ---- end of a plot, hardcopy ----
void PLTCLS();

// ---- axes, titles, pattern plot ----
using PlotTitle = std::array<std::string, 2>;  // two lines of 66 characters
void PLTAXES(float XMIN, float XMAX, float YMIN, float YMAX);
void PLTTITL(const PlotTitle& TITLE, std::string_view XLAB, std::string_view YLAB);
void ASKPRNG(float XMIN0, float XMAX0, std::string& SCALE, float& XLO, float& XHI, float YLO, float YHI,
             float& RYLO, float& RYHI);
// Counts are cut to their arrays: N to X and YOBS, abs(NCALC) to XCALC and YCALC; IPFLG
// entries past its end read as 0. Pass empty arrays for "none".
void PLTPATT(int N, const Array1<float>& X, const Array1<float>& YOBS, float XMIN, float XMAX, int NCALC,
             const Array1<float>& XCALC, const Array1<float>& YCALC, int IFLAG, const PlotTitle& TITLE,
             std::string_view XLAB, std::string_view YLAB, int IPHMASK, const Array1<int>& IPFLG);
// HTYP is the 4-character histogram type; at most a work array of points is plotted.
constexpr int PLTHST_MAXPTS = MAXRAWPTS;
void PLTHST(std::string_view HTYP, const Array1<float>& X, const Array1<float>& Y, int N, const PlotTitle& TITLE);

}  // namespace vorn
