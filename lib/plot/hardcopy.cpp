// The end of a plot: the hardcopy question and the copy of PLOTFL.TMP into the HP-GL or
// PostScript printer file (one page per plot, the file open for the run) or into one EPS file.
#include "lib/base/os.h"
#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "lib/plot/internal.h"
#include "lib/plot/plot.h"

namespace vorn {
namespace {

const char* const PROLOG_HEAD[] = {"%!PS-Adobe-3.0", "%%Creator: VORN", "%%Pages: (atend)"};

// Items 4 to 10 of the printer prolog; the EPS header repeats them.
const char* const PROLOG_BODY[] = {
    "%%DocumentSuppliedResources: procset VORN_plots",
    "%%EndComments",
    "%%BeginProlog",
    "%%BeginResource: procset VORN_plots",
    "/CBf {/Courier-Bold findfont} bind def",
    "/Cf {/Courier findfont} bind def",
    "/ABf {/Arial-Bold findfont} bind def",
    "/Af {/Arial findfont} bind def",
    "/TBf {/TimesNewRoman-Bold findfont} bind def",
    "/Tf {/TimesNewRoman findfont} bind def",
    "/sf {scalefont setfont} bind def",
    "/r {rotate} bind def",
    "/gct {gsave currentpoint transform} bind def",
    "/gr {grestore} bind def",
    "/s {show} bind def",
    "/ms {moveto show} bind def",
    "/m {moveto} bind def",
    "/n {newpath} bind def",
    "/l {lineto} bind def",
    "/st {gsave stroke grestore} bind def",
    "/sd {setdash} bind def",
    "/slw {setlinewidth} bind def",
    "/srgb {setrgbcolor} bind def",
    "/t {translate} bind def",
    "%%EndResource",
    "%%EndProlog",
};

bool yes(const std::string& answer) { return !answer.empty() && answer[0] == 'Y'; }

// Asks title and name of an EPS file until a name is usable and, when its file exists, confirmed.
void ask_eps_file() {
  PlotRun& r = plot_run;
  ASKLIN("Enter title: ", r.eps_title);
  for (;;) {
    ASKLIN("Enter file name for EPS file (1-8chars. no extension)", r.eps_name);
    // A blank name, or one that starts with a blank, names no file.
    if (r.eps_name.find('.') != std::string::npos || r.eps_name[0] == ' ') continue;
    const std::size_t blank = r.eps_name.find(' ');
    const std::string base = r.eps_name.substr(0, blank);
    PLTCOM.OUTNAME = fit(base + ".EPS", 255);
    if (!os_file_exists(base + ".EPS")) return;
    std::string answer = "N";
    ASKSTR("File exists, overwrite? (Y,<N>)", 0, answer);
    UPSTRG(answer);
    if (yes(answer)) return;
  }
}

void write_line(std::string_view line) {
  const int rc = unit_write_line(PLTCOM.OUTUNIT, line);
  if (rc != IO_OK) STPIOERR(rc, PLTCOM.OUTUNIT);
}

void write_header(bool eps) {
  const PltCom& p = PLTCOM;
  if (p.HCOPT == "A") {
    write_line(" IN;PS10364,7961");
    return;
  }
  if (plot_run.pages == 1) {
    if (eps) {
      write_line("%!PS-Adobe-3.0 EPSF-3.0");
      write_line("%%Creator: VORN");
      write_line("%%Title: " + plot_run.eps_title);
      write_line("%%BoundingBox: -1 -1 330 255");
      write_line("%%Pages: 1 1");
    } else {
      for (const char* l : PROLOG_HEAD) write_line(l);
    }
    for (const char* l : PROLOG_BODY) write_line(l);
    if (eps) {
      write_line("%%Page: 1 1");
      write_line("0.1 0.1 scale");
    }
  }
  if (!eps) {
    unit_write(p.OUTUNIT, "(A,2I3)", "%%Page: ", plot_run.pages, plot_run.pages);
    write_line("0.224 0.224 scale");
    write_line("2550 0 t 90 r 75 -75 t");
  }
}

// The recording, each line without its trailing blanks but never empty.
void copy_recording() {
  const int rec = PLTCOM.RECUNIT;
  // A recording that lost lines would be copied as a whole plot.
  if (int rc = unit_rewind(rec); rc != IO_OK) STPIOERR(rc, rec);
  std::string line;
  while (unit_read_line(rec, line) == IO_OK) {
    std::string kept = trim_right(line);
    write_line(kept.empty() ? std::string(" ") : kept);
  }
}

}  // namespace

void PLTCLS() {
  PltCom& p = PLTCOM;
  PlotRun& r = plot_run;
  p.PGID = 0;
  if (p.HCOPT == " ") return;
  if (!r.rec_open) return;
  const int rc = unit_write_line(p.RECUNIT, p.HCOPT == "A" ? " PU 1000,1000;SP0;PG;" : "showpage");
  if (rc != IO_OK) STPIOERR(rc, p.RECUNIT);

  bool wanted = true;
  if (trim_right(p.DEVICE) != "Z") {
    std::string answer = " ";
    ASKSTR("Do you want hardcopy of this plot (Y,<N>)", 0, answer);
    UPSTRG(answer);
    wanted = yes(answer);
  }
  const bool eps = p.HCOPT == "C" || p.HCOPT == "E";
  if (wanted) {
    ++r.pages;
    if (eps) {
      r.pages = 1;
      ask_eps_file();
    }
    if (p.OUTUNIT == 0) {
      int unit = 50;
      FNDUNIT(unit);
      // Overwritten: the old file goes, so nothing of it is left past the new end.
      const std::string name = trim_right(p.OUTNAME);
      os_remove(name);
      const int orc = unit_open(unit, name, FileStatus::New, Access::Sequential);
      if (orc != IO_OK) STPIOERR(orc, unit);
      p.OUTUNIT = unit;
    }
    write_header(eps);
    copy_recording();
    if (p.HCOPT == "A") write_line("\x1b%0A\x1b" "E");
    // Each page is on disk, or the run says it is not, before the next question.
    if (int rc = unit_sync(p.OUTUNIT); rc != IO_OK) STPIOERR(rc, p.OUTUNIT);
  }
  unit_close(p.RECUNIT, CloseStatus::Delete);
  r.rec_open = false;
  p.RECORDING = 0;
  if (wanted && eps) {
    write_line("%%Trailer");
    const int unit = p.OUTUNIT;
    p.OUTUNIT = 0;
    if (int rc = unit_close(unit); rc != IO_OK) STPIOERR(rc, unit);
  }
}

}  // namespace vorn
