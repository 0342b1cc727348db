// The end of a plot: the hardcopy question and the copy of PLOTFL.TMP into the HP-GL or
// PostScript printer file (one page per plot, the file open for the run) or into one EPS file.
#include <cerrno>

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

void say(std::string_view line) { unit_write_line(6, line); }

bool yes(const std::string& answer) { return !answer.empty() && answer[0] == 'Y'; }

// Asks the name of an EPS file until a name is usable and, when its file exists, confirmed.
void ask_eps_name() {
  PlotRun& r = plot_run;
  for (;;) {
    ASKLIN("Enter file name for EPS file (1-8chars. no extension)", r.eps_name);
    // A blank name, or one that starts with a blank, names no file.
    if (r.eps_name.find('.') != std::string::npos || r.eps_name[0] == ' ') continue;
    const std::size_t blank = r.eps_name.find(' ');
    const std::string base = r.eps_name.substr(0, blank);
    PLTCOM.OUTNAME = fit(base + ".EPS", 255);
    if (said_held(base + ".EPS")) continue;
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

// Why the hard copy cannot go under NAME, in the words of a refusal; "" for any other failure.
std::string refused_as(const std::string& name, int err) {
  if (err == EWOULDBLOCK) return "a hard copy that another run is writing";
  if (err == ETXTBSY || err == EISDIR || err == ESPIPE) return held_as(name);
  // A user's file this user may not write is left as it is.
  if ((err == EACCES || err == EPERM) && os_name_exists(name)) return "a file this run may not write";
  return "";
}

// Opens the hard copy file on a free unit. Under its own name only while no other run writes it
// and it is no file this run holds; else under the first free name NAME_2.PS, NAME_3.PS, ...,
// which is named, since the file under its own name is not this run's to cut. An EPS file is
// asked for again instead.
int open_hardcopy(bool eps) {
  PltCom& p = PLTCOM;
  int unit = 50;
  FNDUNIT(unit);
  for (;;) {
    const std::string name = trim_right(p.OUTNAME);
    if (unit_open_output(unit, name) == IO_OK) return unit;
    std::string failed;
    int err = 0;
    unit_last_failure(unit, failed, err);
    const std::string what = refused_as(name, err);
    if (what.empty()) STPIOERR(IO_ERR, unit);
    if (eps) {
      say(" *** The file " + name + " is " + what + " - it is not overwritten; another name is needed ***");
      ask_eps_name();
      continue;
    }
    // The extension is the name's own, not a dot of a directory before it.
    const std::size_t slash = name.rfind('/'), dot = name.rfind('.');
    const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = has_ext ? name.substr(0, dot) : name, ext = has_ext ? name.substr(dot) : "";
    for (int n = 2; n <= 99; ++n) {
      const std::string other = stem + "_" + std::to_string(n) + ext;
      if (unit_open_output(unit, other, true) != IO_OK) {
        if (unit_last_failure(unit, failed, err) && err == EEXIST) continue;
        STPIOERR(IO_ERR, unit);
      }
      say(" *** The file " + name + " is " + what + " - it is not overwritten; this run's hard copy is " + other +
          " ***");
      p.OUTNAME = fit(other, 255);
      return unit;
    }
    say(" *** The file " + name + " is " + what + " - it is not overwritten, and no other name is free" +
        " ***");
    STPIOERR(IO_ERR, unit);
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
      ASKLIN("Enter title: ", r.eps_title);
      ask_eps_name();
    }
    if (p.OUTUNIT == 0) {
      p.OUTUNIT = open_hardcopy(eps);
      unit_hold(p.OUTUNIT, "the hard copy this run is writing");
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
