// DOVRALT: one editing command on an experiment file per run, with a numbered backup of the
// file as it was and a history record of the run.
#include <array>

#include "lib/base/layout.h"
#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/datafiles/atomdata.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"
#include "programs/dovralt/commands.h"

using namespace vorn;

namespace {

// Change-flag groups P, S, L, F, D: a letter and five flag positions. DOVRALT sets only group P.
using Flags = std::array<std::string, 5>;

bool any_flag(const Flags& flags) {
  for (const auto& g : flags)
    if (!is_blank(cols(g, 2, 6))) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  set_run_arguments(argc, argv);
  int iexp = 0, lst = 0, iterm = 6;
  // A file of layout 0 gets its atom types' scattering records anew while it is converted.
  set_upgrade_atom_setup([](int unit, const std::string& name) {
    int ierr = 0;
    std::string text(53, ' ');
    FNDATYP(unit, name, ierr, text);
  });
  STRTRN("DOVRALT", "NEW", "TERM", iexp, lst, iterm);
  PRGBNR(lst, "DOVRALT", "A non-menu driven routine to edit .EXP files");
  REWRTEXP(iexp, "KEEP");

  std::string value(68, ' ');
  read_exact(iexp, "      DESCR ", value);  // without a title the listing title is blank
  LSTCOM.TITLE = cols(value, 3, 68);

  int nhstry = 0;
  NXTHSTRY(iexp, iterm, nhstry);
  const std::string key = layout_write("(A,I3)", "    HSTRY", nhstry);
  // Held with the run's changes and replaced by its flags when the run ends normally; a run that
  // fails or is interrupted is undone, and one killed outright leaves the file as it was.
  WRITEXP(iexp, key, layout_write("(4(A,1X))", " DOVRALT", LSTCOM.VERSN, GETDATIM(), "Bombed"));

  std::string command(1, '\0');
  ASKSTR("DOVRALT (P,H,A,D)", 1, command);

  int nhst = 0;
  Array1<std::string> htyp(MAXHST, std::string(4, ' '));
  RDHSTTYP(iexp, nhst, htyp);

  Flags flags = {"P     ", "S     ", "L     ", "F     ", "D     "};
  std::string& group_p = flags[0];
  switch (command[0]) {  // compared as typed: "p" is not "P"
    case 'H':
      if (dovralt::command_histogram(iexp, nhst, htyp)) put(group_p, 4, "H");
      break;
    case 'D':
      if (dovralt::command_dummy(iexp, nhst, htyp)) put(group_p, 4, "H");
      break;
    case 'P':
      if (dovralt::command_phases(iexp, iterm)) put(group_p, 3, "P");
      break;
    case 'A':
      if (dovralt::command_atoms(iexp)) put(group_p, 4, "A");
      break;
    default: {
      // The run still ends as every run does: that is also how an old file is converted.
      const std::string shown = command[0] == '\0' || command[0] == ' ' ? "" : command.substr(0, 1);
      unit_write(iterm, "(3A)", " *** \"", shown,
                 "\" is not a command - no editing done; the file is rewritten in key order, with a backup "
                 "and a history record ***");
      break;
    }
  }

  if (read_exact(iexp, "  GNLS CDAT1", value) != 0) WRITEXP(iexp, "  GNLS CDAT1", "  MXCY  3");

  if (any_flag(flags)) {
    for (auto& g : flags)
      if (is_blank(cols(g, 2, 6))) g = blanks(6);
    WRITEXP(iexp, key,
            layout_write("(3(A,1X),5A)", " DOVRALT ", LSTCOM.VERSN, GETDATIM(), flags[0], flags[1], flags[2],
                         flags[3], flags[4]));
  }

  REWRTEXP(iexp, "DELETE");
  CLOSEISAM(iexp, "KEEP");
  stop();
}
