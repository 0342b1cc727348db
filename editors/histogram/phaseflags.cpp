// Phase flags of a histogram and its excluded regions. Both editors write their records after
// every change; X leaves without writing more (except the first used channel of a
// constant-wavelength histogram, which follows region 1).
#include "editors/histogram/phaseflags.h"

#include <algorithm>
#include <vector>

#include "editors/common/hstsel.h"
#include "editors/histogram/exc_regions.h"
#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/datafiles/binning.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/defaults.h"
#include "lib/expfile/expfile.h"
#include "lib/numeric/numeric.h"

namespace vorn {
namespace {

void say(std::string_view text) { unit_write(6, "(A)", text); }

std::string type_of(const Array1<std::string>& htyp, int ihst) {
  // An index outside HTYP gives four blanks, so such a histogram never counts as a soft
  // constraint.
  return htyp.in_range(ihst) ? fit(htyp[ihst], 4) : std::string(4, ' ');
}

// A type starting with R marks a soft-constraint histogram, which has no phase flags.
bool soft_constraint(const Array1<std::string>& htyp, int ihst) { return type_of(htyp, ihst)[0] == 'R'; }

// ---- phase flags ----

struct Flags {
  int iexp = 0;
  int ihst = 0;
  // Both tables are indexed by phase number from 1 to MAXPHS and written as nine I5 fields.
  Array1<int> phtype = Array1<int>(MAXPHS, 0);
  Array1<int> flag = Array1<int>(MAXPHS, 0);
  std::string key() const { return HSTKEY(ihst) + " NPHAS"; }
  void write() const { WRITEXP(iexp, key(), layout_write("(9I5)", flag)); }
};

// The histogram's flags; a histogram without them starts from the experiment's phase types.
void load_flags(Flags& f, const Array1<std::string>& htyp) {
  // LSTHSTAT lists the histogram's status before the flags are read.
  LSTHSTAT(f.iexp, f.ihst, type_of(htyp, f.ihst));
  std::string value;
  // Flags missing from a short record stay zero, because the table is cleared first.
  f.flag.fill(0);
  if (read_exact(f.iexp, f.key(), value) == 0) {
    layout_read("(9I5)", value, f.flag);
  } else {
    f.flag = f.phtype;
  }
  // Writing here makes sure the " NPHAS" record exists after any load, including the case where it
  // was copied from the phase types.
  f.write();
}

void change_flags(Flags& f) {
  for (;;) {
    bool present = false;
    for (int p = 1; p <= MAXPHS; ++p) {
      if (f.phtype[p] <= 0) continue;
      // A yes answer restores the phase's type value, which also clears a magnetic flag of 2. A no
      // answer sets 0. Phases of type 0 or less are not asked and keep their flags.
      f.flag[p] = f.phtype[p];
      std::string answer(1, ' ');
      ASKSTR("Is phase " + std::to_string(p) + " in this histogram (<y>/n)?", 1, answer);
      UPSTRG(answer);
      if (answer == "N") f.flag[p] = 0;
      present = present || f.flag[p] > 0;
    }
    // The questions are repeated until at least one phase is present.
    if (present) break;
    say(" No phases are present in this histogram - try again");
  }
  f.write();
}

void magnetic_flags(Flags& f) {
  for (int p = 1; p <= MAXPHS; ++p) {
    // Only phases of type 2 or 3 that are present in the histogram are asked about.
    if ((f.phtype[p] != 2 && f.phtype[p] != 3) || f.flag[p] <= 0) continue;
    std::string answer(1, ' ');
    ASKSTR(" Does this histogram have magnetic reflections from phase " + std::to_string(p) + " (y/<n>)?", 0, answer);
    UPSTRG(answer);
    // Y gives 2 (magnetic reflections) and any other answer gives 1, so a phase asked about stays
    // present.
    f.flag[p] = answer == "Y" ? 2 : 1;
  }
  f.write();
}

MenuDef flag_menu(bool select, bool magnetic) {
  MenuDef m;
  if (select)
    m.prompt = magnetic ? "Histogram phase flag editing options - (<?>,C,H,L,M,N,X)"
                        : "Histogram phase flag editing options - (<?>,C,H,L,N,X)";
  else
    m.prompt = magnetic ? "Histogram phase flag editing options - (<?>,C,L,M,X)"
                        : "Histogram phase flag editing options - (<?>,C,L,X)";
  // The letters follow the same choice as the prompt: H and N only when a histogram is being
  // selected, M only when some phase can be magnetic.
  m.letters = select ? (magnetic ? "CHLMNX" : "CHLNX") : (magnetic ? "CLMX" : "CLX");
  m.dollar = false;
  m.help = {" Histogram phase flag editing options", "  <?> - Type this help listing", "  C   - Change phase flags"};
  if (select) m.help.push_back("  H m - Select new histogram \"m\"");
  m.help.push_back("  L   - List the overall and current phase flags");
  if (magnetic) m.help.push_back("  M   - Set histogram magnetic flag");
  if (select) m.help.push_back("  N   - Select next histogram");
  m.help.push_back("  X   - Exit to histogram editing menu");
  return m;
}

// ---- excluded regions ----

struct Regions {
  int iexp = 0;
  // This is the prefix that the region keys and the count key are built from.
  std::string hst;  // histogram key prefix
  // The type taken from the third column of the histogram type. Only T and C are tested: T for the
  // end rules and the units, C for writing the first channel.
  char type = 'C';  // T, C or E
  // The usable data range read from the "I ITYP" record.
  float tmin = 0.0f, tmax = 0.0f;
  int n = 0;
  // Regions are indexed from 1 to MAXEXC. Slot 0 is not used.
  Array1<float> lo = Array1<float>(MAXEXC + 1, 0.0f), hi = Array1<float>(MAXEXC + 1, 0.0f);
};

void write_regions(const Regions& r) {
  // The count is written first, then regions 1 to n.
  write_exc_count(r.iexp, r.hst, r.n);
  for (int k = 1; k <= r.n; ++k) write_exc(r.iexp, r.hst, k, r.lo[k], r.hi[k]);
}

// The regions in the file. A histogram without any gets the two regions outside its usable
// range; a count beyond the table is refused (false) so that nothing is changed.
bool read_regions(Regions& r) {
  int n = 0;
  // When read_exc_count refuses the count, the editor leaves without reading or writing any
  // region.
  if (!read_exc_count(r.iexp, r.hst, n)) return false;
  if (n < 1) {
    // For example, tmin 5 and tmax 150 give the regions 0 to 5 and 150 to EXC_TOP. They are
    // written at once so that the file has them.
    r.n = 2;
    r.lo[1] = 0.0f;
    r.hi[1] = r.tmin;
    r.lo[2] = r.tmax;
    r.hi[2] = EXC_TOP;
    write_regions(r);
    return true;
  }
  r.n = n;
  std::string value;
  for (int k = 1; k <= n; ++k) {
    r.lo[k] = r.hi[k] = 0.0f;
    // A region whose record is missing reads as 0 to 0.
    if (read_exact(r.iexp, exc_key(r.hst, k), value) == 0) layout_read("(2F10.0)", value, r.lo[k], r.hi[k]);
  }
  return true;
}

void sort_regions(Regions& r) {
  std::vector<int> indx(static_cast<std::size_t>(r.n));
  // indx[k-1] names the region that belongs at position k when the regions are ordered by their
  // lower end.
  SORTREAL(r.n, r.lo.data(), indx.data());
  // Copies are taken first, because regions are moved in place while their old values are still
  // being read.
  const Array1<float> lo = r.lo, hi = r.hi;
  for (int k = 1; k <= r.n; ++k) {
    r.lo[k] = lo[indx[static_cast<std::size_t>(k - 1)]];
    r.hi[k] = hi[indx[static_cast<std::size_t>(k - 1)]];
  }
}

// Region k from the typed ends; the boundary regions keep the data limit. LAST is the count
// before an insertion.
void set_region(Regions& r, int k, float lo, float hi, int last) {
  if (r.type == 'T') {
    // For TOF no region can start below the top of region 1 or above tmax, and no region can end
    // below the top of region 1.
    r.lo[k] = std::max(r.hi[1], std::min(lo, r.tmax));
    r.hi[k] = std::min(EXC_TOP, std::max(hi, r.hi[1]));
  } else {
    // Region 1 always starts at 0. Any other region starts within 0 to tmax and must end by the
    // start of region LAST. For example, with region LAST starting at 150, typing 20 to 200 gives
    // 20 to 150.
    r.lo[k] = k == 1 ? 0.0f : std::max(0.0f, std::min(lo, r.tmax));
    r.hi[k] = std::min(r.lo[last], std::max(hi, 0.0f));
  }
}

// Ask the two ends of a region; false (nothing to set) when they are reversed.
bool ask_ends(const std::string& first, const std::string& second, float& lo, float& hi) {
  // The defaults persist between calls for the rest of the run, so each prompt offers the ends
  // typed last. Equal ends are accepted.
  static float last_lo = 0.0f, last_hi = 0.0f;  // the defaults are the last values typed
  ASKREAL(first, 1, last_lo);
  ASKREAL(second, 1, last_hi);
  lo = last_lo;
  hi = last_hi;
  if (hi < lo) {
    say(" Input not accepted; tmin greater than tmax");
    return false;
  }
  return true;
}

void list_regions(const Regions& r, std::string_view units, std::string_view limit) {
  unit_write(6, "(' Excluded regions (given in ',A,'):')", units);
  for (int k = 1; k <= r.n; ++k) unit_write(6, "(' No.: ',I2,' from: ',F8.3,' to: ',F8.3)", k, r.lo[k], r.hi[k]);
  say(" The " + std::string(limit) + " excluded region" + " is changed by setting the minimum d-spacing");
}

}  // namespace

void EDTPHFLG(int IEXP, int& IHST, int NHST, const Array1<std::string>& HTYP) {
  Flags f;
  f.iexp = IEXP;
  RDNPHAS(IEXP, f.phtype);
  // The phase types are padded to MAXPHS, so every loop below can index up to MAXPHS.
  f.phtype.resize(MAXPHS, 0);
  bool any = false, magnetic = false;
  for (int p = 1; p <= MAXPHS; ++p) {
    any = any || f.phtype[p] > 0;
    magnetic = magnetic || f.phtype[p] == 2 || f.phtype[p] == 3;
  }
  if (!any) {
    // No phase could ever be answered present.
    say(" There are no phases in this experiment - no phase flags to set");
    return;
  }
  const bool select = IHST == 0;
  // n is clamped to HTYP's size so that histogram indexes stay inside the table.
  const int n = std::clamp(NHST, 0, HTYP.size());
  if (select) {
    bool usable = false;
    // Selection needs at least one histogram that is not a soft constraint. Otherwise H could
    // never be satisfied.
    for (int i = 1; i <= n; ++i) usable = usable || !soft_constraint(HTYP, i);
    if (!usable) {
      say(" No histograms with phase flags available");
      return;
    }
  }
  const MenuDef menu = flag_menu(select, magnetic);
  f.ihst = IHST;
  // After N, the H that follows loads the histogram already reached instead of asking for one.
  bool stepped = false;  // H takes the histogram N reached
  char cmd = 'H';
  // A fixed histogram is loaded and listed at once and never asked for.
  if (!select) {
    load_flags(f, HTYP);
    cmd = 'L';
  }
  for (;;) {
    switch (cmd) {
      case 'H':
        if (!stepped) {
          int ihst = f.ihst;
          for (;;) {
            ASKHST(n, HTYP, ihst);
            // A histogram answer of 0 leaves without passing anything back in IHST.
            if (ihst == 0) return;
            if (!soft_constraint(HTYP, ihst)) break;
            say(" Soft constraint histogram has no phase flags - try again");
          }
          f.ihst = ihst;
        }
        stepped = false;
        load_flags(f, HTYP);
        cmd = 'L';
        continue;
      case 'C':
        change_flags(f);
        cmd = 'L';
        continue;
      case 'M':
        magnetic_flags(f);
        cmd = 'L';
        continue;
      case 'N': {
        int ihst = f.ihst;
        // At most n steps, and at least one, are taken, skipping soft-constraint histograms. If
        // only those are found, the current histogram is kept.
        for (int steps = 0; steps < std::max(n, 1); ++steps) {
          NXTHST(n, HTYP, ihst);
          if (!soft_constraint(HTYP, ihst)) break;
        }
        if (!soft_constraint(HTYP, ihst)) f.ihst = ihst;
        stepped = true;
        cmd = 'H';
        continue;
      }
      case 'L':
        unit_write(6, "(A,9I5)", " Experiment phase flags:", f.phtype);
        unit_write(6, "(A,9I5)", " Histogram phase flags :", f.flag);
        break;
      // The histogram left in use is passed back to the caller.
      case 'X': IHST = f.ihst; return;
      default: break;
    }
    cmd = menu_ask(menu, 1);
  }
}

void EDTEXC(int IEXP, int IHST, std::string_view HTYPE) {
  Regions r;
  r.iexp = IEXP;
  r.hst = HSTKEY(IHST);
  r.type = fit(HTYPE, 4)[2];
  // TOF is edited in msec and EDS in keV. Any other type uses degrees.
  const std::string units = r.type == 'T' ? "msec" : r.type == 'E' ? "keV " : "deg ";
  // The boundary region tied to the d-spacing limit is the first for TOF and the last for the
  // other types.
  const std::string limit = r.type == 'T' ? "first" : "last";
  const std::string first = layout_write("('Enter tmin & tmax in ',A,' for excluded region')", units);
  const std::string second = layout_write("('Enter tmax in ',A,' for excluded region')", units);
  std::string value;
  read_exact(IEXP, r.hst + "I ITYP", value);
  layout_read("(5X,2F10.0)", value, r.tmin, r.tmax);
  // A refused count ends the editor before the menu is shown.
  if (!read_regions(r)) return;

  MenuDef menu;
  menu.prompt = " Excluded region editing options - (<?>,C,D,I,L,X)";
  menu.letters = "CDILX";
  menu.dollar = false;
  menu.help = {" Excluded region editing options:",
               "  <?> - Type this help listing",
               "  C n - Change excluded region \"n\"",
               "  D n - Delete excluded region \"n\"",
               "  I   - Insert new excluded region",
               "  L   - List the excluded regions",
               "  X   - Exit to overall parameter editing menu"};
  char cmd = 'L';
  for (;;) {
    bool changed = false;
    switch (cmd) {
      case 'L':
        // L reads the regions again from the file, so after a change it lists what was written.
        if (!read_regions(r)) return;
        list_regions(r, units, limit);
        break;
      case 'C': {
        int k = 0;
        ASKINT("Enter excluded region to be changed", 1, k);
        // The region fixed by the d-spacing limit cannot be changed. For example, with n=3, TOF
        // allows regions 2 and 3, while the other types allow 1 and 2.
        const bool allowed = r.type == 'T' ? k >= 2 && k <= r.n : k >= 1 && k <= r.n - 1;
        if (!allowed) {
          say(" This excluded region must be changed by changing minium d-spacing");
          break;
        }
        unit_write(6, "(' Current excluded region: from ',F8.3,' to ',F8.3)", r.lo[k], r.hi[k]);
        float lo = 0.0f, hi = 0.0f;
        if (!ask_ends(first, second, lo, hi)) break;
        set_region(r, k, lo, hi, r.n);
        changed = true;
        break;
      }
      case 'I': {
        if (r.n >= MAXEXC) {
          say(" More than 50 excluded regions not allowed");
          break;
        }
        float lo = 0.0f, hi = 0.0f;
        if (!ask_ends(first, second, lo, hi)) break;
        // The new region is bounded by the old last region and then moved into place when the
        // regions are sorted.
        set_region(r, r.n + 1, lo, hi, r.n);
        ++r.n;
        changed = true;
        break;
      }
      case 'D': {
        int k = 0;
        ASKINT("Enter excluded region number to be deleted", 1, k);
        // Only the interior regions 2 to n-1 can be removed. The regions above the deleted one
        // move down by one.
        if (k < 2 || k >= r.n) {
          say(" The first and last excluded regions can not be deleted");
          break;
        }
        for (int j = k; j < r.n; ++j) {
          r.lo[j] = r.lo[j + 1];
          r.hi[j] = r.hi[j + 1];
        }
        --r.n;
        changed = true;
        break;
      }
      case 'X':
        // For a constant-wavelength histogram, the first used channel is derived from the top of
        // region 1 by typed_position.
        if (r.type == 'C') write_first_channel(r.iexp, r.hst, typed_position(r.hi[1], 100.0f));
        return;
      default: break;
    }
    // Every change is sorted and written at once, then listed through L.
    if (changed) {
      sort_regions(r);
      write_regions(r);
      cmd = 'L';
      continue;
    }
    cmd = menu_ask(menu, 1);
  }
}

}  // namespace vorn
