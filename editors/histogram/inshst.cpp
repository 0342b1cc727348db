// A histogram is inserted in two halves: everything is asked, read and checked first, and only
// then written, so that a refusal or a missing record never leaves half a histogram behind.
#include "editors/histogram/inshst.h"

#include <algorithm>
#include <bit>

#include "editors/common/ask_field.h"
#include "editors/histogram/hstmnu.h"
#include "editors/common/hstsel.h"
#include "editors/histogram/instset.h"
#include "lib/base/layout.h"
#include "lib/base/os.h"
#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/datafiles/instfile.h"
#include "lib/datafiles/rawfile.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"

namespace vorn {
namespace {

constexpr int MAXSET = 99;

void say(std::string_view line) { unit_write_line(6, line); }

std::string first_name(const std::string& answer) {
  const std::string s = trim_left(answer);
  return s.substr(0, s.find(' '));
}

// Ask for a file name and open it; the run ends when it is missing or will not open. A name the
// histogram's record could not keep as typed is asked again.
int open_named(std::string_view prompt, std::string& name, std::string_view what) {
  std::string answer(255, ' ');
  do {
    answer.assign(255, ' ');
    ASKSTR(prompt, 0, answer);
  } while (said_unkept_name(trim_right(trim_left(answer)), name.size()));
  name = fit(trim_left(answer), name.size());
  const std::string path = first_name(name);
  if (os_file_type(path) == OsFileType::Missing) stop_error("Error: " + std::string(what) + " file not found: " + path);
  const std::string failed = "Error: Unable to open " + std::string(what) + " file";
  if (said_not_regular(path)) stop_error(failed);
  int unit = 0, ierr = 0;
  OPNDAF(unit, path, ierr);
  if (ierr == SCRATCH_FAILED) stop_error();  // not the file's fault: the reason is said
  if (ierr != 0) {
    say_failure(unit);
    stop_error(failed);
  }
  // No output of the run (a hard copy) replaces it, under any name.
  if (OsFileInfo id; os_stat(path, id)) files_hold(id, what == "RAW" ? "the raw data file" : "the instrument parameter file");
  return unit;
}

struct Insertion {
  int iexp = 0, iraw = 0, iins = 0;
  std::string ht, word;  // the instrument's type and "bank" or "scan"
  int nbank = 0, ibank = 0, iset = 0, nchan = 0, cksum = 0;
  std::string title = std::string(66, ' ');
  std::string rawnam = std::string(66, ' '), insnam = std::string(66, ' ');
  bool cw() const { return ht[2] == 'C'; }
  bool same_type(const std::string& t) const { return cols(t, 1, 3) == cols(ht, 1, 3); }
};

// The bank's points; false when the user quits with bank 0.
bool read_bank(Insertion& in, std::span<float> yobs, std::span<float> xpos) {
  for (;;) {
    ASKINT("Enter " + in.word + " number desired (<0 for list, 0 to quit)", 0, in.ibank);
    if (in.ibank == 0) return false;
    if (in.ibank < 0) {
      if (in.cw())
        RAWBNK(in.iraw);
      else
        INSBNK(in.iins, in.nbank, in.ht);
      continue;
    }
    say(" Reading histogram - please wait");
    int ierr = 0;
    RDRAWHST(in.iraw, in.ibank, in.ht, in.title, in.nchan, xpos, yobs, 0, {}, ierr);
    if (ierr == 0) return true;
    say(" " + in.word + " not found - try again");
  }
}

// Constant-wavelength data name their set; the other kinds use the bank's own.
void choose_set(Insertion& in) {
  if (!in.cw()) {
    in.iset = in.ibank;
    return;
  }
  in.iset = 0;
  for (;;) {
    ASKINT("Enter instrument parameter set no. (<0 for list)", 0, in.iset);
    if (in.iset < 1) {
      INSBNK(in.iins, in.nbank, in.ht);
    } else if (!icons_line(in.iins, in.iset, in.ht, " Scan ", in.ibank).complete) {
      say(" Instrument parameter set not found for this " + in.word);
    } else {
      return;
    }
  }
}

int set_identifier(int unit, const std::string& key, int& ityp) {
  std::string value;
  read_exact(unit, key, value);  // a missing record reads as zeros
  float lo = 0.0f, hi = 0.0f;
  int ident = 0;
  ityp = 0;
  layout_read("(I5,2F10.3,I10)", value, ityp, lo, hi, ident);
  return ident;
}

// Warns for each other histogram measured with the same instrument set; true when the last
// answer given refused to go on.
bool shared_set_refused(const Insertion& in, int nhst, const Array1<std::string>& htyp, int ihst) {
  int ityp = 0;
  const int ident = set_identifier(in.iins, INSKEY(in.iset) + "I ITYP", ityp);
  if (ityp == 0) return false;
  bool agreed = false, refused = false;
  for (int j = 1; j <= nhst && !agreed; ++j) {
    if (j == ihst || !in.same_type(htyp[j])) continue;
    int other = 0;
    if (set_identifier(in.iexp, HSTKEY(j) + "I ITYP", other) != ident) continue;
    unit_write(6, "(A,I3)", " WARNING - instrument data for this " + in.word + " also used for histogram", j);
    std::string answer(1, ' ');
    ASKSTR("Do you want to continue (Y/<N>) ?", 0, answer);
    agreed = upper(answer) == "Y";
    refused = !agreed;
  }
  return refused;
}

void warn_identical(const Insertion& in, int nhst, const Array1<std::string>& htyp, int ihst) {
  const std::string mine = layout_write("(I10)", in.cksum);
  std::string value;
  for (int j = 1; j <= nhst; ++j) {
    if (j == ihst || !in.same_type(htyp[j])) continue;
    read_exact(in.iexp, HSTKEY(j) + " CHANS", value);
    if (cols(value, 31, 40) == mine)
      unit_write(6, "(A,I3)", " WARNING - this histogram is identical to histogram number", j);
  }
}

void write_histogram(const Insertion& in, int n, Array1<std::string>& htyp, int nhst) {
  htyp[n] = cols(in.ht, 1, 3) + "R";
  WRHSTTYP(in.iexp, nhst, htyp);
  const std::string hst = HSTKEY(n);
  WRITEXP(in.iexp, hst + "  HNAM", "  " + in.title);
  WRITEXP(in.iexp, hst + "  HFIL", "  " + in.rawnam);
  WRITEXP(in.iexp, hst + "  IFIL", "  " + in.insnam);
  write_fields(in.iexp, hst + " CHANS", "(5I10)", 0, 1, 0, in.cksum, in.nchan);
  WRITEXP(in.iexp, hst + " BANK ", layout_write("(I5)", in.ibank));
  copy_instrument_set(in.iins, in.iset, in.iexp, n);
  // Measured data replacing a dummy histogram make it an ordinary one.
  delete_exact(in.iexp, hst + " DUMMY");
}

// From the bank read to the histogram written: the set, the checks, then the records.
void insert_bank(Insertion& in, int& nhst, Array1<std::string>& htyp, int known, int ihst, std::span<float> yobs,
                 std::span<float> xpos) {
  choose_set(in);
  // The editor that follows cannot open the histogram without every constant of the set.
  const IconsLine line = icons_line(in.iins, in.iset, in.ht, in.ht[2] == 'T' ? " Bank " : " Scan ", in.ibank);
  if (!line.complete) {
    say(" Instrument parameter data not found for this " + in.word);
    return;
  }
  if (!line.text.empty()) say(line.text);
  const bool refused = shared_set_refused(in, known, htyp, ihst);
  in.nchan = std::clamp(in.nchan, 0, static_cast<int>(std::min(yobs.size(), xpos.size())));
  in.cksum = counts_checksum(yobs.first(static_cast<std::size_t>(in.nchan)));
  warn_identical(in, known, htyp, ihst);  // only warns, even after a refusal
  if (refused) return;
  const int n = ihst > 0 ? ihst : known + 1;
  if (!set_values_read(in.iins, in.iset, in.ht)) return;
  if (!set_gives_profile_records(in.iins, in.iset, in.iexp, n, in.ht)) return;
  nhst = std::max(known, n);
  write_histogram(in, n, htyp, nhst);
  HSTDEF(in.iexp);
  int edit = n;
  HSTMNU(in.iexp, 0, htyp, edit, yobs, xpos);
}

}  // namespace

int counts_checksum(std::span<const float> yobs) {
  std::uint32_t sum = 0;
  for (float y : yobs) sum ^= std::bit_cast<std::uint32_t>(y);
  return static_cast<int>(sum & static_cast<std::uint32_t>(HEXINT("0FFFFFFF")));
}

void INSHST(int iexp, int& nhst, Array1<std::string>& htyp, int ihst, std::span<float> yobs,
            std::span<float> xpos) {
  static int last_bank = 0;
  if (htyp.size() < MAXHST) htyp.resize(MAXHST, std::string(4, ' '));
  const int known = std::clamp(nhst, 0, MAXHST);
  if (ihst == 0 && known >= MAXHST) {
    unit_write(6, "(A,I3,A)", " *** This experiment has", MAXHST, " histograms - no more can be added ***");
    return;
  }
  if (ihst < 0 || ihst > known) {
    unit_write(6, "(A,I3,A)", " *** Histogram", ihst, " does not exist ***");
    return;
  }

  Insertion in;
  in.iexp = iexp;
  in.iraw = open_named("Enter raw histogram input file name", in.rawnam, "RAW");
  in.iins = open_named("Enter instrument parameter file name", in.insnam, "INST");

  std::string value;
  if (read_exact(in.iins, "INS   HTYPE ", value) != 0) STPBADKEY(in.iins, "INS   HTYPE ", 1);
  in.ht = cols(value, 3, 6);
  require_powder_type(in.insnam, in.ht);
  in.word = in.cw() ? "scan" : "bank";
  if (read_exact(in.iins, "INS   BANK  ", value) != 0) STPBADKEY(in.iins, "INS   BANK  ", 1);
  layout_read("(I5)", value, in.nbank);
  in.nbank = std::clamp(in.nbank, 0, MAXSET);

  say(" The raw data file is : " + trim_right(in.rawnam));
  in.ibank = last_bank;
  const bool got = read_bank(in, yobs, xpos);
  last_bank = in.ibank;
  if (got) insert_bank(in, nhst, htyp, known, ihst, yobs, xpos);
  unit_close(in.iraw);
  CLOSEISAM(in.iins, "KEEP");
}

}  // namespace vorn
