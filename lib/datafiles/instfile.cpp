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

namespace vorn {

namespace {

void say(std::string_view line) { unit_write_line(6, line); }

// A directory is no instrument file, though it exists.
bool is_file(const std::string& name) { return !name.empty() && os_file_size(name) >= 0; }

// Ask until the answer names a file to open (or a new one when allowed).
std::string ask_name(int NEWOK, std::string_view WHAT, const std::string& deflt) {
  for (;;) {
    bool has_default = !is_blank(deflt);
    if (has_default) {
      say(" Default instrument file name:");
      say(" " + first_word(deflt));
    }
    std::string q = "Enter " + std::string(WHAT) + " instrument parameter file name (<?>,$," +
                    (has_default ? "/," : "") + "QUIT)| ";
    std::string answer(66, ' ');
    ASKSTR(q, 0, answer);
    std::string a = trim_right(trim_left(answer));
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
    if (a.rfind("QUIT", 0) == 0) stop("Program stopped in OPNINST");
    if (a == "/" && has_default) return first_word(deflt);
    if (a.find(".EXP") != std::string::npos) {
      say(" ERROR - You cannot use an experiment file as an instrument parameter file - try again");
      continue;
    }
    std::string name = first_word(a);
    if (!is_file(name) && NEWOK == 0) {
      say(" The file was not found.");
      continue;
    }
    return name;
  }
}

void no_data(int n) { unit_write(6, "(A,I2)", " No instrument data available for bank ", n); }

}  // namespace

void OPNINST(int& IINST, int NEWOK, int, std::string& FNAME, std::string_view WHAT) {
  static std::string deflt(66, ' ');
  std::string name = first_word(FNAME);
  bool ask = true;
  if (!name.empty()) {
    if (is_file(name)) {
      say(" The current instrument parameter file is");
      say(" " + name);
      std::string answer(1, ' ');
      ASKSTR("Do you wish to use it (<Y>/N)?", 0, answer);
      ask = upper(answer) == "N";
    } else {
      say(" The file:");
      say(" " + name);
      say("  was not found");
    }
  }
  if (ask) name = ask_name(NEWOK, WHAT, deflt);
  int ierr = 0;
  if (is_file(name)) {
    OPNDAF(IINST, name, ierr);
  } else if (NEWOK != 0) {
    FNDUNIT(IINST);
    ierr = unit_open(IINST, name, FileStatus::New, Access::Direct, 82);
  } else {
    say(" ERROR - File not found:");
    say(name);
    ierr = 1;
  }
  FNAME = fit(name, 66);
  assign(deflt, FNAME);
  if (ierr != 0) STPIOERR(ierr, IINST);
}

void INSBNK(int IINS, int NBANK, std::string_view HTYPE) {
  say(" Available banks of data:");
  std::string ht = fit(HTYPE, 4);
  std::string kind = ht.substr(1, 2);
  if (ht[2] != 'T' && kind != "NC" && kind != "XC" && kind != "XE") return;
  int listed = 0;
  for (int n = 1; listed < NBANK && n <= 99; ++n) {
    std::string prefix = INSKEY(n), icons, bnkpar;
    bool has_icons = read_exact(IINS, prefix + " ICONS", icons) == 0;
    if (ht[2] == 'T') {
      float difc = 0.0f, tth = 0.0f;
      if (has_icons) layout_read("(F10.0)", icons, difc);
      bool has_bnkpar = read_exact(IINS, prefix + "BNKPAR", bnkpar) == 0;
      if (has_bnkpar) layout_read("(10X,F10.0)", bnkpar, tth);
      if (has_bnkpar && difc > 0.0f) {
        unit_write(6, "(A,I2,A,F10.2,A,F10.3)", " Bank ", n, " DIFC = ", difc, " 2-theta = ", tth);
        ++listed;
      } else {
        no_data(n);
      }
      continue;
    }
    if (!has_icons) {
      no_data(n);
      continue;
    }
    float v1 = 0.0f, v2 = 0.0f, pol = 0.0f;
    if (kind == "NC") {
      layout_read("(F10.0)", icons, v1);
      unit_write(6, "(A,I2,A,F10.5)", " Bank ", n, " Lambda = ", v1);
    } else if (kind == "XC") {
      layout_read("(2F10.0,20X,F10.0)", icons, v1, v2, pol);
      unit_write(6, "(A,I2,3(A,F10.5))", " Bank ", n, " Lambda-1 = ", v1, " Lambda-2 = ", v2, " Polariz. = ", pol);
    } else {
      layout_read("(F10.0,30X,F10.0)", icons, v1, pol);
      unit_write(6, "(A,I2,2(A,F10.5))", " Bank ", n, " 2-Theta = ", v1, " Polariz. = ", pol);
    }
    ++listed;
  }
}

}  // namespace vorn
