// Opening an atom file of other software, the quoted-answer question, and what the importers
// share.
#include <algorithm>
#include <cmath>
#include <string>

#include "editors/phase/atom_import.h"
#include "editors/phase/atom_import_internal.h"
#include "lib/base/layout.h"
#include "lib/base/os.h"
#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"

namespace vorn {

namespace atom_import {

void say(std::string_view line) { unit_write_line(6, line); }

// Only an answer that upper-cases to Y counts as yes; a blank or any other reply is no.
bool ask_yes(std::string_view prompt) {
  std::string answer(1, ' ');
  ASKSTR(prompt, 0, answer);
  UPSTRG(answer);
  return answer == "Y";
}

// 8π², with π taken as 4·atan(1): about 78.96.
float eight_pi_squared() {
  const float pi = 4.0f * std::atan(1.0f);
  return 8.0f * (pi * pi);
}

bool fits(std::string_view descriptor, float v) { return layout_fits(descriptor, v); }

// Returns how many more records the index slot of IEXP can take, clamped at 0. It returns 0 when
// no slot belongs to that unit.
int records_free(int IEXP) {
  std::string value;
  read_exact(IEXP, "ZZZZZZZZZZZZ", value);  // builds the index when the file has none yet
  for (const IsamSlot& s : ISAMCOM.slot)
    if (s.UNITS == IEXP) return std::max(ISAM_MAXREC - s.NPHYS, 0);
  return 0;
}

bool read_line(int unit, std::string& line) {
  // Any status other than IO_OK returns false.
  if (unit_read_line(unit, line, LINE_LEN) != IO_OK) return false;
  line = fit(line, LINE_LEN);
  return true;
}

}  // namespace atom_import

using atom_import::say;

// Loops until a file is confirmed. A blank name is asked for; a missing or unopenable file blanks
// FNAME and asks again. The chosen file is opened, shown, closed and opened again so the import
// starts at its first line. LREC is the longest trimmed length among those first ten lines, and at
// least 1.
void OPNATM(int& IUNIT, std::string_view KIND, std::string& FNAME, int& LREC) {
  FNAME = fit(FNAME, 66);
  // The unit of the previous import of this kind is still ours: the file is left where the
  // import stopped reading it.
  if (IUNIT > 0 && unit_is_open(IUNIT)) unit_close(IUNIT);
  for (;;) {
    while (is_blank(FNAME)) {
      std::string answer(66, ' ');
      ASKSTR(" Enter non-VORN " + std::string(KIND) + " input file name (<?>,$,QUIT)|", 0, answer);
      const std::string a = trim_right(answer);
      if (a == "$") {
        SYSCMD();
      } else if (a.empty() || a[0] == '?') {
        // Reached for a blank answer or one starting with ?: the help is printed, then the no-name
        // line below.
        say(" This file must be a formatted sequential file containing at least atomic coordinates");
        say("  $    - to enter DCL command");
        say("  /    - for default (if any)");
        say("  QUIT - to quit program");
      } else if (a == "QUIT") {
        stop("Program stopped in OPNATM");
      } else {
        FNAME = fit(a, 66);
        // The name is now non-blank, so continue ends the prompt loop.
        continue;
      }
      say(" *** No file name given ***");
    }
    // Only the first blank-delimited word is used, so "atoms.dat extra" opens atoms.dat.
    const std::string name = trim_left(FNAME).substr(0, trim_left(FNAME).find(' '));
    if (!os_file_exists(name)) {
      say(" ***** File " + name + " does not exist *****\a\a");
      FNAME = blanks(66);
      continue;
    }
    FNDUNIT(IUNIT);
    const int status = unit_open_input(IUNIT, name, Access::Sequential);
    if (status != IO_OK) {
      say(" There are problems with " + name);
      unit_write(6, "(A,I3)", "  The error flag is", status);
      say(" ***** A new file name is needed *****");
      FNAME = blanks(66);
      continue;
    }
    say(" The first ten lines are:");
    LREC = 1;
    std::string line;
    for (int n = 0; n < 10 && atom_import::read_line(IUNIT, line); ++n) {
      const int l = len_trim(line);
      LREC = std::max(LREC, l);
      say(" " + line.substr(0, static_cast<std::size_t>(std::min(l, 80))));
    }
    unit_close(IUNIT);
    std::string answer(1, ' ');
    // Any answer other than Q or N, a blank included, accepts the file.
    ASKSTR("Is this the correct file (<Y>/N/Q)?", 0, answer);
    UPSTRG(answer);
    if (answer == "Q") stop("Program aborted");
    if (answer == "N") {
      FNAME = blanks(66);
      continue;
    }
    if (unit_open_input(IUNIT, name, Access::Sequential) == IO_OK) return;
    say(" There are problems with " + name);
    say(" ***** A new file name is needed *****");
    FNAME = blanks(66);
  }
}

// Hands out the next token of the shared input line. MODE 0 always reads a new line, and other
// modes continue the line held in INPCOM. No token on a fresh line, or in mode 2, gives a blank
// ANSWER with LANS 0.
void ASKQSTR(std::string_view PROMPT, int MODE, std::string& ANSWER, int& LANS) {
  if (ANSWER.empty()) ANSWER.assign(255, ' ');
  InpCom& in = INPCOM;
  if (in.TOKEN.size() != 255) in.TOKEN = fit(in.TOKEN, 255);
  int m = MODE;
  for (;;) {
    if (m == 0 || in.IPOS == 0) {
      ASKLIN(PROMPT, in.LINE);
      in.IPOS = 1;
    }
    const int start = in.IPOS;
    GETQTOK(in.LINE, in.IPOS, in.TOKEN, in.LTOK);
    if (in.LTOK <= 0) {
      if (start == 1 || m == 2) {
        std::fill(ANSWER.begin(), ANSWER.end(), ' ');
        LANS = 0;
        return;
      }
      m = 0;  // a partly used line that is exhausted: ask on a fresh one
      continue;
    }
    const std::size_t first = in.LINE.find_first_not_of(" \t", static_cast<std::size_t>(start - 1));
    const bool quoted = first != std::string::npos && in.LINE[first] == '"';
    // An unquoted token ending in a slash, such as abc/, gives abc and steps IPOS back two
    // columns. A quoted token keeps its slash.
    if (!quoted && in.LTOK > 1 && in.TOKEN[static_cast<std::size_t>(in.LTOK - 1)] == '/') {
      in.LTOK -= 1;
      in.IPOS -= 2;
    }
    assign(ANSWER, std::string_view(in.TOKEN).substr(0, static_cast<std::size_t>(in.LTOK)));
    // LANS never exceeds the length of ANSWER.
    LANS = std::min(in.LTOK, static_cast<int>(ANSWER.size()));
    return;
  }
}

void reset_atom_import() {
  atom_import::reset_pdb();
  atom_import::reset_columns();
}

}  // namespace vorn
