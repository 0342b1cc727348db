// What the form-factor editors share: never-overflowing fields, table records, the table file
// reader, the listing and the plot.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "editors/common/ask_field.h"
#include "editors/phase/formfactor_internal.h"
#include "lib/base/layout.h"
#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"
#include "lib/plot/plot.h"

namespace vorn {
namespace {

// The key of group G of a table is the kind, then the name, then G right-justified in two columns.
// For example, group 3 of an X-ray table gets " STLX " or " FFX  ", then the name, then " 3".
std::string group_key(const std::string& kind, const FFTableKeys& k, int g) {
  return kind + k.name + layout_write("(I2)", g);
}

// Up to eight values of one group as "(8F8.4)", each kept inside its eight columns.
std::string group_value(const Array1<float>& v, int first, int last, bool& overflow) {
  std::string s;
  // The overflow flag is only ever set, never cleared. So one flag passed over every group of a
  // table ends true if any single value did not fit even with no decimals.
  for (int i = first; i <= last; ++i) s += ff_field(v[i], 8, 4, &overflow);
  return s;
}

// The next number of a free-format file: blanks, tabs and commas separate them and they may
// run on over lines. False at the end of the file or at a field that does not read.
struct FreeReader {
  // This unit is already opened by the caller; the reader never opens or closes it.
  int unit = 0;
  std::string line;
  // pos is a zero-based cursor into line. While have_line is false, the next call reads a fresh
  // line first.
  std::size_t pos = 0;
  bool have_line = false;
  bool next(float& v) {
    for (;;) {
      if (!have_line) {
        // A failed read, including the end of the file, ends the stream of numbers.
        if (unit_read_line(unit, line) != IO_OK) return false;
        pos = 0;
        have_line = true;
      }
      while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == ',')) ++pos;
      // A line that is used up, or holds only separators, is passed over for the next line, so one
      // pair may be split over lines.
      if (pos >= line.size()) {
        have_line = false;
        continue;
      }
      std::size_t end = pos;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != ',') ++end;
      const std::string tok = line.substr(pos, end - pos);
      pos = end;
      // The token is parsed from its first column over its full length. A nonzero ierr makes next
      // return false, which the caller treats like the end of the file.
      int p = 1, ierr = 0;
      v = PRSREAL(tok, p, static_cast<int>(tok.size()), 0, 0.0f, ierr);
      return ierr == 0;
    }
  }
  // Each pair starts on a new line: what is left of this one is dropped.
  void end_line() { have_line = false; }
};

}  // namespace

void ff_say(const std::string& text) { unit_write(6, "(A)", text); }

char ff_menu(std::string_view prompt, const std::vector<std::string>& help, std::string_view letters, int mode) {
  return menu_ask(MenuDef{prompt, help, letters, false, true, true, ""}, mode);
}

// Writes V as F(w).(d) and, while that overflows, drops one decimal at a time down to none. For
// example, 1234.5 with w=8, d=4 overflows as 1234.5000 but fits as 1234.500. If even no decimals
// fit, *overflow is set (when the pointer is non-null) and the overflowed text is returned. The
// flag is never cleared, so callers can gather it over many fields.
std::string ff_field(float v, int w, int d, bool* overflow) {
  std::string s;
  for (int dd = d; dd >= 0; --dd) {
    OutList out;
    out.add(v);
    bool over = false;
    s = layout_joined("(F" + std::to_string(w) + "." + std::to_string(dd) + ")", out, over);
    if (!over) return s;
  }
  if (overflow) *overflow = true;
  return s;
}

void ask_ff_number(std::string_view prompt, int mode, int w, float& v) {
  ask_real_for_field(prompt, mode, "(F" + std::to_string(w) + ".0)", v);
}

// The neutron keys use only the first two columns of the label, padded to four. So two labels that
// agree in their first two columns share one neutron table.
FFTableKeys xray_table_keys(const std::string& label) { return {" FFX  ", " STLX ", fit(label, 4)}; }
FFTableKeys neutron_table_keys(const std::string& label) { return {" FFN  ", " STLN ", fit(cols(label, 1, 2), 4)}; }

// N is zeroed first, so a missing count record leaves an empty table. The count is clamped into
// 0..FF_MAXPTS with a message, and groups of eight then fill the 1-based points 1..N.
void read_ff_table(int iexp, const FFTableKeys& keys, FFTable& t) {
  t.N = 0;
  std::string v;
  if (read_exact(iexp, keys.ff + keys.name + "  ", v) != 0) return;
  int n = 0;
  layout_read("(I5)", v, n);
  if (n < 0 || n > FF_MAXPTS) {
    unit_write(6, "(A,I6,A,I4,A)", " **** The form factor table gives", n, " points; only 0 to", FF_MAXPTS,
               " can be used ****");
    n = std::clamp(n, 0, FF_MAXPTS);
  }
  t.N = n;
  // Groups run while their first point is within N. For N=19 this reads groups 1, 2 and 3, the
  // last supplying points 17 to 19.
  for (int g = 1; 8 * (g - 1) < n; ++g) {
    // A missing group record leaves its eight values at zero instead of ending the read.
    float s[8] = {}, f[8] = {};
    if (read_exact(iexp, group_key(keys.stl, keys, g), v) == 0)
      layout_read("(8F8.4)", v, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]);
    if (read_exact(iexp, group_key(keys.ff, keys, g), v) == 0)
      layout_read("(8F8.4)", v, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]);
    // Only the points up to N are taken from the last group. Entries of STL and FF beyond N are
    // left as they were.
    for (int j = 0; j < 8 && 8 * (g - 1) + j + 1 <= n; ++j) {
      t.STL[8 * (g - 1) + j + 1] = s[j];
      t.FF[8 * (g - 1) + j + 1] = f[j];
    }
  }
}

void write_ff_table(int iexp, const FFTableKeys& keys, const FFTable& t) {
  // An empty table writes no record at all, so whatever was stored under these keys before is not
  // touched.
  const int n = std::clamp(t.N, 0, FF_MAXPTS);
  if (n == 0) {
    ff_say(" No form factor table present");
    return;
  }
  // Every group is made before the first is written: a table is stored whole or not at all.
  std::vector<std::pair<std::string, std::string>> recs;
  bool overflow = false;
  for (int g = 1; 8 * (g - 1) < n; ++g) {
    // Group bounds: N=19 gives points 1..8, 9..16 and 17..19.
    const int first = 8 * (g - 1) + 1, last = std::min(8 * g, n);
    recs.emplace_back(group_key(keys.stl, keys, g), group_value(t.STL, first, last, overflow));
    recs.emplace_back(group_key(keys.ff, keys, g), group_value(t.FF, first, last, overflow));
  }
  // The overflow gathered over all groups is handed over under the count key before any record is
  // written.
  check_stored(keys.ff + keys.name + "  ", overflow);
  // The count record is written first, then the STL and FF records of each group in order.
  WRITEXP(iexp, keys.ff + keys.name + "  ", layout_write("(I5)", n));
  for (const auto& [key, value] : recs) WRITEXP(iexp, key, value);
}

void list_ff_table(const FFTable& t) {
  ff_say(" Special form factor table is used");
  // Five pairs per line, matching the five F6.3,F8.3 pairs of the listing layout; each header
  // block is fourteen columns wide, like one pair.
  ff_say(std::string(" sth/l    ff  ") + " sth/l    ff  " + " sth/l    ff  " + " sth/l    ff  " + " sth/l    ff  ");
  OutList pts;
  for (int i = 1; i <= std::clamp(t.N, 0, FF_MAXPTS); ++i) {
    pts.add(t.STL[i]);
    pts.add(t.FF[i]);
  }
  // An empty table gets only the header lines.
  if (t.N > 0)
    for (const std::string& l : layout_records("(5(F6.3,F8.3))", pts)) unit_write_line(6, l);
}

void list_ff_coefficients(const Array1<float>& coef) {
  // Coefficients are held 1-based as A1,B1,A2,B2,A3,B3,A4,B4,C.
  unit_write(6, "(A,4F10.5)", " A1,B1,A2,B2  =", coef[1], coef[2], coef[3], coef[4]);
  unit_write(6, "(A,5F10.5)", " A3,B3,A4,B4,C=", coef[5], coef[6], coef[7], coef[8], coef[9]);
}

void read_ff_file(FFTable& t, bool magnetic) {
  std::string name = blanks(80);
  int unit = 10;
  // Asks until a file opens. "$" runs a system command and asks again, QUIT stops the run, and a
  // blank answer asks again. A file that will not open as an existing file is reported and its
  // name blanked so the loop asks again.
  while (is_blank(name)) {
    ASKSTR(magnetic ? "Enter form factor file name ($,QUIT)" : " Enter form factor file name ($,QUIT)", 0, name);
    const std::string word = upper(trim_right(name));
    if (word == "$") {
      SYSCMD();
      name = blanks(80);
      continue;
    }
    if (word == "QUIT") stop_error("Run terminated in EDTMFF");
    if (is_blank(name)) continue;
    unit = 10;
    FNDUNIT(unit);
    if (unit_open(unit, trim_right(name), FileStatus::Old, Access::Sequential) != IO_OK) {
      ff_say(magnetic ? " File " + trim_right(name) + " does not exist" : " File does not exist");
      name = blanks(80);
    }
  }
  unit_write(6, "(2A)", " Reading from data file: ", name);
  FreeReader in;
  in.unit = unit;
  int n = 0;
  // Each pair is the first two numbers found from the start of a line, and whatever follows them
  // on that line is dropped. Reading ends at FF_MAXPTS points, at the end of the file, at a field
  // that does not read, or at an incomplete pair, which is not counted.
  while (n < FF_MAXPTS) {
    float s = 0, f = 0;
    if (!in.next(s) || !in.next(f)) break;
    in.end_line();
    ++n;
    t.STL[n] = s;
    t.FF[n] = f;
    // This check applies only to non-magnetic tables, and runs after the point has been stored and
    // counted. 99.9999 is the largest magnitude an F8.4 table field holds, -99.9999 filling all
    // eight columns.
    if (!magnetic && std::fabs(f) > 99.9999f) {
      ff_say(" ERROR - form factor out of range.");
      break;
    }
  }
  t.N = n;
  unit_close(unit);
  unit_write(6, magnetic ? "(I5,A)" : "(I3,A)", n, " points in file.");
}

// The value is C plus four Gaussians in s: the sum of A_k exp(-B_k s^2). At s=0 each exponential
// is 1, so the value is A1+A2+A3+A4+C.
float ff_value(const Array1<float>& coef, float s) {
  const float sq = s * s;
  float sum = 0;
  for (int k = 1; k <= 4; ++k) sum += coef[2 * k - 1] * std::exp(-coef[2 * k] * sq);
  return coef[9] + sum;
}

void plot_ff(const std::string& title1, const std::string& title2, std::string_view ylab, const Array1<float>& x,
             const Array1<float>& y, int n, float xmin, float xmax, const FFTable* table, int iflag) {
  const PlotTitle title = {fit(title1, 66), fit(title2, 66)};
  SETGRAF("Form Factor");
  // Observed points go to the plot only when a table with points is given; otherwise a count of
  // zero and empty arrays are passed.
  const bool calc = table != nullptr && table->N > 0;
  PLTPATT(n, x, y, xmin, xmax, calc ? table->N : 0, calc ? table->STL : Array1<float>(),
          calc ? table->FF : Array1<float>(), iflag, title, fit("Sin theta/lambda", 20), fit(ylab, 20), 0,
          Array1<int>());
}

void plot_model(const std::string& title1, std::string_view ylab, const Array1<float>& x, const Array1<float>& y,
                float xmax, const FFTable& table, int iflag) {
  // With no table points, the flag passed is always 5, whatever iflag the caller gave.
  if (table.N > 0)
    plot_ff(title1, "Observed values and calculated curve", ylab, x, y, x.size(), 0.0f, xmax, &table, iflag);
  else
    plot_ff(title1, "Calculated curve", ylab, x, y, x.size(), 0.0f, xmax, nullptr, 5);
}

}  // namespace vorn
