// Instrument parameter files are keyed files opened like raw files (any record form); the
// dialogue keeps asking until it has a usable name, so a caller always gets an open unit.
#include "lib/datafiles/instfile.h"

#include "lib/base/layout.h"
#include "lib/base/os.h"
#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/datafiles/datafiles_util.h"
#include "lib/datafiles/rawfile.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"
#include "lib/expfile/record.h"

namespace vorn {

namespace {

void say(std::string_view line) { unit_write_line(6, line); }

// A directory, a device or a pipe is no instrument file, though it exists.
bool is_file(const std::string& name) { return os_file_type(name) == OsFileType::Regular; }

// Ask until the answer names a file to open (or a new one when allowed).
std::string ask_name(int NEWOK, std::string_view WHAT, const std::string& deflt) {
  // Any branch that does not return goes back to the prompt. The loop ends only with the default
  // name or with a name that passed every check, or the run stops on QUIT.
  for (;;) {
    bool has_default = !is_blank(deflt);
    if (has_default) {
      say(" Default instrument file name:");
      say(" " + first_word(deflt));
    }
    // The '/' choice is shown only when there is a default, to match the test below that accepts
    // '/' only then.
    std::string q = "Enter " + std::string(WHAT) + " instrument parameter file name (<?>,$," +
                    (has_default ? "/," : "") + "QUIT)| ";
    std::string answer(255, ' ');
    ASKSTR(q, 0, answer);
    std::string a = trim_right(trim_left(answer));
    // The first word is checked against the 66 characters kept in FNAME and in the default, so a
    // longer name, or one holding a control character, is asked for again before any other test.
    if (said_unkept_name(first_word(a), 66)) continue;
    if (a == "$") {
      SYSCMD();
      continue;
    }
    if (a.empty() || a[0] == '?') {
      say(" This file must be in standard VORN format");
      say("  $    - to run system command");
      say("  /    - for default (if any)");
      say("  QUIT - to exit from program");
      continue;
    }
    // Any answer beginning with QUIT, such as QUITNOW, stops the run.
    if (a.rfind("QUIT", 0) == 0) stop("Program stopped in OPNINST");
    if (a == "/" && has_default) return first_word(deflt);
    if (a.find(".EXP") != std::string::npos) {
      say(" ERROR - You cannot use an experiment file as an instrument parameter file - try again");
      continue;
    }
    std::string name = first_word(a);
    if (said_not_regular(name)) continue;
    // With NEWOK 0, only an existing regular file is accepted. Otherwise any name that passes the
    // checks is returned, and OPNINST creates it.
    if (!is_file(name) && NEWOK == 0) {
      say(" The file was not found.");
      continue;
    }
    return name;
  }
}

void no_data(int n) { unit_write(6, "(A,I2)", " No instrument data available for bank ", n); }

}  // namespace

// Comparing the name with the result of blank_controls finds a control character without scanning
// here. With ROOM 66, a 67-character name is refused by its length.
bool said_unkept_name(std::string_view name, std::size_t room) {
  if (blank_controls(name) != name) {
    say(" *** A file name cannot hold a control character (tab, escape and the like) - try again ***");
    return true;
  }
  if (name.size() > room) {
    unit_write(6, "(A,I3,A)", " *** The file name is longer than the", static_cast<int>(room),
               " characters kept for it - try again ***");
    return true;
  }
  return false;
}

void OPNINST(int& IINST, int NEWOK, int, std::string& FNAME, std::string_view WHAT) {
  // Kept for the whole run and set from each name opened below, so the next call offers the last
  // file as its default.
  static std::string deflt(66, ' ');
  std::string name = first_word(FNAME);
  bool ask = true;
  if (!name.empty()) {
    if (is_file(name)) {
      say(" The current instrument parameter file is");
      say(" " + name);
      std::string answer(1, ' ');
      ASKSTR("Do you wish to use it (<Y>/N)?", 0, answer);
      // Only N or n asks for another name; a blank answer keeps the current file.
      ask = upper(answer) == "N";
    } else if (!said_not_regular(name)) {
      say(" The file:");
      say(" " + name);
      say("  was not found");
    }
  }
  if (ask) name = ask_name(NEWOK, WHAT, deflt);
  int ierr = 0;
  // An existing file is opened through OPNDAF. A missing name is created only when NEWOK is set,
  // as a direct-access keyed file on the first free unit.
  if (is_file(name)) {
    OPNDAF(IINST, name, ierr);
  } else if (NEWOK != 0) {
    FNDUNIT(IINST);
    ierr = unit_open(IINST, name, FileStatus::New, Access::Direct, KEYED_RECL);
  } else {
    say(" ERROR - File not found:");
    say(name);
    ierr = 1;
  }
  FNAME = fit(name, 66);
  assign(deflt, FNAME);
  // A failed scratch open has already been explained and ends through stop_error. Any other
  // failure goes to STPIOERR with the unit.
  if (ierr == SCRATCH_FAILED) stop_error();  // the reason is said
  if (ierr != 0) STPIOERR(ierr, IINST);
}

IconsLine icons_line(int iins, int iset, std::string_view ht, std::string_view label, int number) {
  IconsLine line;
  if (iset < 1 || iset > 99) return line;  // a set number is two key columns
  const std::string type = fit(ht, 4);
  const std::string set = INSKEY(iset);
  std::string icons, bnkpar;
  // Keys are the two-column set key plus ' ICONS' or 'BNKPAR'. A missing record only clears
  // COMPLETE, and its numbers read as 0.
  line.complete = read_exact(iins, set + " ICONS", icons) == 0;
  // Read for every type, so INSBNK can test the DIFC of a time-of-flight set.
  layout_read("(F10.0)", icons, line.first);
  const std::string head = layout_write("(A,I2)", label, number);
  const std::string kind = type.substr(1, 2);
  // Column 3 is tested first: a 'T' there means time of flight whatever column 2 holds. The other
  // types need columns 2-3 to match.
  if (type[2] == 'T') {
    float difc = 0.0f, difa = 0.0f, zero = 0.0f, tth = 0.0f;
    layout_read("(3F10.0)", icons, difc, difa, zero);
    const bool has_bnkpar = read_exact(iins, set + "BNKPAR", bnkpar) == 0;
    line.complete = line.complete && has_bnkpar;
    layout_read("(10X,F10.0)", bnkpar, tth);
    line.text = head + layout_write("(A,F10.2,A,F10.3)", " DIFC = ", difc, " 2-theta = ", tth);
  } else if (kind == "NC") {
    float lambda = 0.0f, zero = 0.0f;
    layout_read("(F10.0,10X,F10.0)", icons, lambda, zero);
    line.text = head + layout_write("(A,F10.5)", " Lambda = ", lambda);
  } else if (kind == "XC") {
    float lam1 = 0.0f, lam2 = 0.0f, zero = 0.0f, pol = 0.0f;
    layout_read("(3F10.0,10X,F10.0)", icons, lam1, lam2, zero, pol);
    line.text = head + layout_write("(3(A,F10.5))", " Lambda-1 = ", lam1, " Lambda-2 = ", lam2, " Polariz. = ", pol);
  } else if (kind == "XE") {
    float tth = 0.0f, pol = 0.0f;
    layout_read("(F10.0,30X,F10.0)", icons, tth, pol);
    line.text = head + layout_write("(2(A,F10.5))", " 2-Theta = ", tth, " Polariz. = ", pol);
  }
  return line;
}

void INSBNK(int IINS, int NBANK, std::string_view HTYPE) {
  say(" Available banks of data:");
  std::string ht = fit(HTYPE, 4);
  std::string kind = ht.substr(1, 2);
  if (ht[2] != 'T' && kind != "NC" && kind != "XC" && kind != "XE") return;
  int listed = 0;
  // Unusable sets are reported and skipped without being counted. With NBANK 2 and set 1
  // incomplete, sets 2 and 3 are listed. The scan gives up after set 99.
  for (int n = 1; listed < NBANK && n <= 99; ++n) {
    IconsLine line = icons_line(IINS, n, ht, " Bank ", n);
    // A time-of-flight bank needs its detector angle and a positive DIFC.
    bool usable = line.complete && (ht[2] != 'T' || line.first > 0.0f);
    if (!usable) {
      no_data(n);
      continue;
    }
    say(line.text);
    ++listed;
  }
}

}  // namespace vorn
