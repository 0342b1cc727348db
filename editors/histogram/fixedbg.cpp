// The fixed background editor: the points are read into memory at the start, edited there,
// and written back at X sorted by position, over the old records; only the surplus records
// are deleted.
#include "editors/histogram/fixedbg.h"

#include <algorithm>
#include <string>
#include <vector>

#include "editors/common/ask_field.h"
#include "editors/phase/atoms.h"
#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"
#include "lib/numeric/numeric.h"

namespace vorn {
namespace {

constexpr int MAXFXB = 100;  // points per histogram

void say(std::string_view text) { unit_write(6, "(A)", text); }

struct Point {
  float pos = 0.0f, value = 0.0f, error = 0.0f;
};

// I3 right-justifies k, so point 12 has the suffix "FXB 12"; store writes at most 100 such keys.
std::string point_key(const std::string& hst, int k) { return hst + layout_write("(A,I3)", "FXB", k); }

// One number of a point, taking the next token.
void ask_number(const std::string& prompt, std::string_view field, float& v) { ask_real_for_field(prompt, 1, field, v); }

// The numbers shown count from 1 and are the ones C and D take.
void list(const std::vector<Point>& pts, const std::string& units) {
  if (pts.empty()) {
    say(" No fixed background values ");
    return;
  }
  unit_write(6, "(' Background values: ',A,', value & error')", units);
  for (std::size_t k = 0; k < pts.size(); ++k)
    unit_write(6, "(' No.: ',I2,' at: ',F10.3,' value: ',F10.2,' error: ',F10.2)", static_cast<int>(k + 1),
               pts[k].pos, pts[k].value, pts[k].error);
}

void change(std::vector<Point>& pts, const std::string& units) {
  int k = 0;
  ASKINT("Enter fixed background point to be changed", 1, k);
  // k counts from 1; 0, a negative number or one past the last point changes nothing.
  if (k < 1 || k > static_cast<int>(pts.size())) {
    unit_write(6, "(A,I5,A)", " Fixed background point", k, " is not in the list - nothing changed");
    return;
  }
  Point& p = pts[static_cast<std::size_t>(k - 1)];
  unit_write(6, "(' Current background point at: ',F10.3,' value: ',F10.2,' error: ',F10.2)", p.pos, p.value,
             p.error);
  // Each call asks for one field of the point, the first prompt naming all three; a changed
  // position is not put in order until X.
  ask_number("Enter new " + units + ", background" + " value & error", "(F10.3)", p.pos);
  ask_number("Enter new background value & error", "(F10.2)", p.value);
  ask_number("Enter new error", "(F10.2)", p.error);
}

void remove(std::vector<Point>& pts) {
  std::string answer(12, ' ');
  ASKSTR("Enter fixed background points to be deleted", 1, answer);
  if (is_blank(answer)) {
    say(" Background deletion set can be either single points");
    say("  or blocks of points.  Blocks are entered as n1:n2");
    return;
  }
  int n1 = 0, n2 = 0;
  std::string name;
  const int kind = PRSATREF(answer, n1, n2, name);
  if (kind != 0 && kind != 1) return;  // a name, or a selection PRSATREF has refused
  const int count = static_cast<int>(pts.size());
  // A block past the end is cut at the last point: "3:9" over 5 points gives n2 5 and deletes
  // points 3 to 5.
  n2 = std::min(n2, count);
  // Catches a start past the list as well as a reversed block such as "4:2".
  if (n1 < 1 || n1 > n2) {
    say(" No such fixed background points - none deleted");
    return;
  }
  // Both ends are inclusive; the points after the block move down, so their numbers in the next
  // listing are smaller.
  pts.erase(pts.begin() + (n1 - 1), pts.begin() + n2);
}

// pts is taken by value, so the sort here leaves the editor's vector as it was.
void store(int iexp, const std::string& hst, std::vector<Point> pts) {
  const int n = static_cast<int>(pts.size());
  if (n > 0) {
    std::vector<float> pos(pts.size());
    for (std::size_t k = 0; k < pts.size(); ++k) pos[k] = pts[k].pos;
    std::vector<int> indx(pts.size());
    // indx comes back holding the 1-based positions of the points in ascending order of position.
    SORTREAL(n, pos.data(), indx.data());
    // The copy is read while pts is overwritten; permuting in place would read points already
    // replaced.
    const std::vector<Point> held = pts;
    for (std::size_t k = 0; k < pts.size(); ++k) pts[k] = held[static_cast<std::size_t>(indx[k] - 1)];
  }
  for (int k = 1; k <= n; ++k) {
    const Point& p = pts[static_cast<std::size_t>(k - 1)];
    write_fields(iexp, point_key(hst, k), "(F10.3,2F10.2)", p.pos, p.value, p.error);
  }
  WRITEXP(iexp, hst + " NFXB ", layout_write("(I5)", n));
  // Records past the new count, up to MAXFXB, are deleted, so a shorter list leaves no stale
  // points behind.
  for (int k = n + 1; k <= MAXFXB; ++k) delete_exact(iexp, point_key(hst, k));
}

}  // namespace

void EDTFXB(int IEXP, std::string_view HKEY, std::string_view HTYPE) {
  const std::string hst = fit(HKEY, 6);
  // Column 3 of the type picks the units: T time of flight, E energy, anything else 2-theta.
  const char type = fit(HTYPE, 4)[2];
  const std::string units = type == 'T' ? "TOF(msec)" : type == 'E' ? "Energy(keV)" : "2-Theta(deg)";
  std::vector<Point> pts;
  std::string value;
  int stored = 0;
  // A missing count record leaves stored at 0, so the editor starts with no points.
  if (read_exact(IEXP, hst + " NFXB ", value) == 0) layout_read("(I5)", value, stored);
  if (stored > MAXFXB) {
    unit_write(6, "(A,I5,A)", " *** ERROR - ", stored, " fixed background points is more than 100 - not changed");
    return;
  }
  // A negative count is taken as no points.
  stored = std::max(stored, 0);
  for (int k = 1; k <= stored; ++k) {
    Point p;
    // A missing point record still takes its place, as zeros, so the numbering of the later points
    // is kept.
    if (read_exact(IEXP, point_key(hst, k), value) == 0) layout_read("(3F10.0)", value, p.pos, p.value, p.error);
    pts.push_back(p);
  }

  MenuDef menu;
  menu.prompt = " Fixed background editing options - (<?>,C,D,I,L,X)";
  menu.letters = "CDILX";
  menu.dollar = false;
  menu.help = {" Fixed background editing options:",
               "  <?> - Type this help listing",
               "  C n - Change fixed background point \"n\"",
               "  D n - Delete fixed background point \"n\"",
               "  I   - Insert new fixed background point",
               "  L   - List the fixed background points",
               "  X   - Exit to histogram editing menu"};
  // Starting at L lists the points before the first prompt.
  char cmd = 'L';
  for (;;) {
    switch (cmd) {
      case 'L': list(pts, units); break;
      case 'I':
        if (static_cast<int>(pts.size()) >= MAXFXB) {
          say(" More than 100 background values not allowed");
          break;
        }
        // The new point goes at the end; the list is put in order of position only at X.
        pts.emplace_back();
        ask_number("Enter " + units + ", background" + " value & error", "(F10.3)", pts.back().pos);
        ask_number("Enter background value & error", "(F10.2)", pts.back().value);
        ask_number("Enter error", "(F10.2)", pts.back().error);
        break;
      case 'C':
      case 'D':
        if (pts.empty()) {
          say(" No fixed background points");
        } else if (cmd == 'C') {
          change(pts, units);
        } else {
          remove(pts);
        }
        break;
      // X is the only way out of the loop and the only place the records are written.
      case 'X': store(IEXP, hst, pts); return;
      default: break;
    }
    cmd = menu_ask(menu, 1);
  }
}

}  // namespace vorn
