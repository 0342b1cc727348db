// Runs one sub-command of the atom insertion dialogue on a phase of an experiment, as the
// interactive editor would: atmins_driver NAME PHASE 'I B'. The experiment is opened and ended
// as DOVRALT does (rewritten, exit 0, or 1 on an error stop); every answer comes from standard
// input. The reference the dialogue leaves is written to standard error as "CMD <text>".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "editors/phase/atoms.h"
#include "editors/phase/spacegroup.h"
#include "lib/base/array1.h"
#include "lib/base/layout.h"
#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "lib/expfile/defaults.h"
#include "lib/expfile/expfile.h"

using namespace vorn;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: atmins_driver NAME PHASE 'I B'\n");
    return 2;
  }
  const int iphase = std::atoi(argv[2]);
  if (iphase < 1 || iphase > MAXPHS) {
    std::fprintf(stderr, "atmins_driver: phase 1-%d\n", MAXPHS);
    return 2;
  }
  char* name_only[] = {argv[0], argv[1], nullptr};
  set_run_arguments(2, name_only);
  int iexp = 0, lst = 0, iterm = 6;
  STRTRN("DOVRALT", "NEW", "TERM", iexp, lst, iterm);
  REWRTEXP(iexp, "KEEP");

  RDPHSYM(iexp, iphase, SYMCOM, SPGSYM.SGSYM);
  Array1<int> phtype(MAXPHS, 0);
  RDNPHAS(iexp, phtype);
  const std::string nkey = PHSKEY(iphase) + " NATOM";
  std::string value;
  int natom = 0;
  if (read_exact(iexp, nkey, value) == 0 && !layout_read("(I5)", value, natom)) natom = 0;

  // 'I B' is the editor's command line: the sub-command follows the letter I.
  std::string cmd = trim_left(argv[3]);
  if (!cmd.empty() && (cmd[0] == 'I' || cmd[0] == 'i')) cmd = trim_left(cmd.substr(1));
  cmd = fit(cmd, 12);
  ATMINS(iexp, nkey, natom, cmd, phtype[iphase]);
  std::fprintf(stderr, "CMD %s\n", trim_right(cmd).c_str());

  REWRTEXP(iexp, "DELETE");
  CLOSEISAM(iexp, "KEEP");
  stop();
}
