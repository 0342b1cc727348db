// Choosing and deleting a phase, and the records the phase commands share: the phase type list
// and the histograms' phase lists.
#include <string>

#include "editors/phase/phsmnu.h"
#include "editors/phase/phsmnu_internal.h"
#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"

namespace vorn {
namespace phase_menu {

const std::string NPHAS_KEY = " EXPR NPHAS ";

void say(std::string_view line) { unit_write(SCREEN, "(A)", line); }

std::string phase_key(int n, std::string_view field) { return PHSKEY(n) + std::string(field); }

std::string phase_name(const std::string& value) { return cols(value, 3, 68); }

// All nine types go into the single record as one 9I5 line, phase 1 first.
void write_phase_types(int iexp, const Array1<int>& phtype) { WRITEXP(iexp, NPHAS_KEY, layout_write("(9I5)", phtype)); }

// Scans phases 1 to 9 in order: with types 1, 0, 2 and then zeros it returns 2.
int lowest_free_phase(const Array1<int>& phtype) {
  for (int n = 1; n <= NPHASES; ++n)
    if (phtype[n] == 0) return n;
  return 0;
}

void show_phase_name(int n, const std::string& name) {
  unit_write(SCREEN, "(A,I1)", " Name of phase no. ", n);
  unit_write(SCREEN, "(2A)", " ", name);
}

// Histograms come from RDHSTTYP. A histogram without an exact 'HST  j NPHAS' record is skipped.
// When entry returns nothing, the record is not rewritten at all.
void update_histogram_lists(int iexp, int n,
                            const std::function<std::optional<int>(int, const std::string&)>& entry) {
  int nhst = 0;
  Array1<std::string> htyp(MAXHST, std::string(4, ' '));
  RDHSTTYP(iexp, nhst, htyp);
  for (int j = 1; j <= nhst; ++j) {
    const std::string key = HSTKEY(j) + " NPHAS";
    std::string value;
    if (read_exact(iexp, key, value) != 0) continue;
    Array1<int> list(NPHASES, 0);
    layout_read("(9I5)", value, list);
    const std::optional<int> e = entry(list[n], htyp[j]);
    if (!e) continue;
    list[n] = *e;
    WRITEXP(iexp, key, layout_write("(9I5)", list));
  }
}

}  // namespace phase_menu

using namespace phase_menu;

// Only positive types count, and only as far as PHTYPE's size allows. The lowest such phase is the
// default answer.
void PHSSEL(const Array1<int>& PHTYPE, int& IPHASE) {
  int count = 0, first = 0;
  for (int n = 1; n <= NPHASES && n <= PHTYPE.size(); ++n)
    if (PHTYPE[n] > 0) {
      ++count;
      if (first == 0) first = n;
    }
  // No phase: there is nothing to answer, so asking would never end.
  if (count <= 1 || IPHASE == 0) {
    IPHASE = first;
    return;
  }
  ASKINT(" Enter phase number", 1, IPHASE);
  // Repeats until the answer names a phase with a positive type. With types 1, 0, 2, the answer 2
  // is refused and the question is asked again.
  while (IPHASE < 1 || IPHASE > NPHASES || IPHASE > PHTYPE.size() || PHTYPE[IPHASE] <= 0)
    ASKINT(" Phase not found. Enter a new phase number", 0, IPHASE);
  say(" New phase selected");
}

// The checks run in a fixed order: range, presence, then atom count. Each refusal returns before
// any record is touched, so NPH and PHTYPE change only once the phase has actually been removed.
void PHSDEL(int IEXP, int& NPH, Array1<int>& PHTYPE) {
  int n = 0;
  ASKINT("Give number of phase to be deleted", 1, n);
  if (n < 1 || n > NPHASES) {
    unit_write(SCREEN, "(A,I1,A)", " *** Phase number ", n, " out of range (0-9) - ERROR - ***");
    return;
  }
  if (PHTYPE[n] == 0) {
    unit_write(SCREEN, "(A,I1,A)", " *** Requested phase ", n, " not present - ERROR - ***");
    return;
  }
  std::string value;
  const std::string natom_key = phase_key(n, " NATOM");
  // A phase without an exact NATOM record stops through STPBADKEY.
  if (read_exact(IEXP, natom_key, value) != 0) STPBADKEY(IEXP, natom_key, 1);
  int natom = 0;
  // Only a count that reads as no atoms lets the phase go: its atom records would be lost.
  if (!layout_read("(I5)", value, natom) || natom < 0) {
    unit_write(SCREEN, "(A,I1,A)", " *** The atom count of phase ", n, " cannot be read - ERROR - ***");
    return;
  }
  if (natom >= 1) {
    say(" *** Atoms must be deleted from this phase first - ERROR - ***");
    return;
  }
  const std::string name_key = phase_key(n, "  PNAM");
  if (read_exact(IEXP, name_key, value) != 0) STPBADKEY(IEXP, name_key, 1);
  say(" Phase name:");
  unit_write(SCREEN, "(2A)", " ", phase_name(value));
  say(" deleted");

  // For phase 3 the prefixes are "CRS3" and "HAP3". delete_prefix is called again until it returns
  // nonzero, which removes every record under each prefix.
  for (const std::string& prefix : {layout_write("(A,I1)", "CRS", n), layout_write("(A,I1)", "HAP", n)})
    while (delete_prefix(IEXP, prefix) == 0) {
    }
  // Entry n becomes 0 in every histogram list that exists, whatever its old value or histogram
  // type.
  update_histogram_lists(IEXP, n, [](int, const std::string&) { return std::optional<int>(0); });
  PHTYPE[n] = 0;
  NPH -= 1;
}

}  // namespace vorn
