// The start-up banner and the paging of listings by unit.
#include <algorithm>

#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"

namespace vorn {

LstCom LSTCOM;

namespace {

bool pageable(int unit) { return unit >= 1 && unit <= 99; }

// Text of the credits block, 63 characters inside its frame; the fourth line stays blank.
const char* const CREDITS[5] = {
    "VORN: crystal structure refinement from diffraction data",
    "Powder and single-crystal, X-ray and neutron",
    "Written and maintained by the VORN developers",
    "",
    "Report problems with the experiment file you used",
};

std::string centred(std::string_view text, std::size_t width) {
  std::size_t n = std::min(text.size(), width);
  std::size_t left = (width - n) / 2;
  return fit(blanks(left) + std::string(text.substr(0, n)), width);
}

}  // namespace

// Reads the page length from the LENPAGE variable, names the program, then writes a framed banner
// and the credits block. Banner lines go through CNTLIN, so a listing unit's page count includes
// them.
void PRGBNR(int iout, std::string_view prgnam, std::string_view descr) {
  std::string sys(6, ' ');
  GETSYSNM(sys);
  LSTCOM.VERSN = fit(sys, 6);

  std::string lenpage(3, ' ');
  LSTCOM.LENPG = 60;
  // A non-zero return means the variable is set and not blank. Only its first two columns are read
  // as an integer, so at most 99 lines can be asked for.
  if (GETENVAL("LENPAGE", lenpage) != 0) {
    int n = 0;
    // A value that is not a number, or no page at all, keeps the default.
    if (layout_read("(I2)", cols(lenpage, 1, 2), n) && n > 0) LSTCOM.LENPG = n;
  }

  LSTCOM.PRGNAM = fit(prgnam, 8);
  std::string date(24, ' ');
  PRGDATE(date);

  // Each "|" starts a new banner line. "A|B" gives two segments, and a trailing "|" gives an empty
  // last line.
  std::vector<std::string_view> segs;
  for (std::size_t from = 0;;) {
    std::size_t bar = descr.find('|', from);
    segs.push_back(descr.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from));
    if (bar == std::string_view::npos) break;
    from = bar + 1;
  }
  int w = 0;
  for (std::string_view s : segs) w = std::max(w, static_cast<int>(s.size()));
  // The inner width w is the longest segment, held between 39 and 75. The margin then centres the
  // frame in 77 columns; for example, w = 39 gives a margin of 19 blanks.
  w = std::clamp(w, 39, 75);
  const int ind = (77 - w) / 2;
  const std::string margin = blanks(static_cast<std::size_t>(ind));
  auto pad = [](int n) { return blanks(static_cast<std::size_t>(std::max(n, 0))); };
  auto framed = [&](const std::string& content) { unit_write(iout, "(4A)", margin, "|", content, "|"); };
  const std::string rule(static_cast<std::size_t>(w + 2), '-');

  unit_write(iout, "(A)", "");
  framed(rule);
  const int l = static_cast<int>(prgnam.size());
  // The fixed text here, "Program ", " Version " and the 6-character version, is 23 characters. So
  // a1 + 23 + l + a2 = w + 2, the same width as the rule. With w = 39 and a 4-letter name, a1 = 7
  // and a2 = 7.
  int a1 = (w - 24 - l) / 2 + 2;
  int a2 = w - 21 - a1 - l;
  framed(pad(a1) + "Program " + std::string(prgnam) + " Version " + LSTCOM.VERSN + pad(a2));
  for (std::string_view seg : segs) {
    std::string_view shown = seg.substr(0, std::min<std::size_t>(seg.size(), 76));
    const int s = static_cast<int>(shown.size());
    // The pads make every segment row w + 2 wide. pad turns a negative count into no blanks, which
    // covers a 76-character segment when w is 75.
    a1 = (w - s + 1) / 2 + 1;
    a2 = w + 2 - a1 - s;
    framed(pad(a1) + std::string(shown) + pad(a2));
    CNTLIN(iout, 1);
  }
  // "Distributed on " plus the 24-character date is 39 characters. This is why 39 is the smallest
  // w, and why a1 + 39 + a2 = w + 2.
  a1 = (w - 39) / 2 + 1;
  a2 = w - a1 - 37;
  framed(pad(a1) + "Distributed on " + date + pad(a2));
  framed(rule);
  CNTLIN(iout, 6);

  const std::string credit_rule = "|" + std::string(63, '-') + "|";
  unit_write(iout, "(A)", "");
  unit_write(iout, "(8X,A)", credit_rule);
  for (const char* c : CREDITS) unit_write(iout, "(8X,3A)", "|", centred(c, 63), "|");
  unit_write(iout, "(8X,A)", credit_rule);
  unit_write(iout, "(A)", "");
  CNTLIN(iout, 8);
}

// When n more lines would pass LENPG, the page header is written first and newpg is set. For
// example, with LENPG 60, NLINE 59 and n = 2, the header resets NLINE to 2, and it ends at 4.
void CNTLIN(int iunit, int n, int& newpg) {
  newpg = 0;
  if (!pageable(iunit)) return;
  if (LSTCOM.NLINE[iunit] + n > LSTCOM.LENPG) {
    PAGHDR(iunit);
    newpg = 1;
  }
  LSTCOM.NLINE[iunit] += n;
}

void CNTLIN(int iunit, int n) {
  int newpg = 0;
  CNTLIN(iunit, n, newpg);
}

// The leading "1" is the carriage-control character for a new page. NLINE starts at 2 to count the
// header line and the blank line after it.
void PAGHDR(int iunit) {
  if (!pageable(iunit)) return;
  LSTCOM.NLINE[iunit] = 2;
  LSTCOM.NPAGE[iunit] += 1;
  unit_write(iunit, "(A,A,1X,A,1X,'Version ',A,1X,A,1X,'Page',I4)", "1", fit(LSTCOM.TITLE, 66),
             fit(LSTCOM.PRGNAM, 8), fit(LSTCOM.VERSN, 6), GETDATIM(), LSTCOM.NPAGE[iunit]);
  unit_write(iunit, "(A)", "");
}

}  // namespace vorn
