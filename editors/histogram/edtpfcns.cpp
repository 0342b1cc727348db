// The profile-coefficient constraint editor: one constraint list per coefficient number, each
// stored again after every change, so the file always holds the list being edited.
#include <memory>
#include <string>

#include "editors/common/constraints.h"
#include "editors/histogram/profile.h"
#include "lib/base/layout.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"

namespace vorn {
namespace {

void say(std::string_view text) { unit_write(6, "(A)", text); }

// Key of coefficient P's constraint list, with the number in two columns: 7 gives "LEQV PF 7   ".
std::string list_key(int p) { return layout_write("(A,I2,A)", "LEQV PF", p, "   "); }

MenuDef menu() {
  MenuDef m;
  m.prompt = "Enter profile coefficient constraint option desired (<?>,A,D,H,I,K,L,N,X)";
  m.letters = "ADHIKLNX";
  m.dollar = false;
  m.illegal_tail = " -try again";
  m.help = {" Profile coefficient constraint editing option",
            "  <?> - Type this help listing",
            "  A   - List all profile constraints",
            "  D s - Delete constraints",
            "  H   - List some examples of legal constraints",
            "  I   - Insert a new constraint",
            "  K p - Select profile coefficient \"p\" for constraint editing",
            "  L   - List the current set of constraints",
            "  N   - Select the next profile coefficientfor constraint editing",
            "  X   - Exit to main constraint menu",
            " The sequence no. \"s\" may be n, n:m or ALL"};
  return m;
}

}  // namespace

void EDTPFCNS(int IEXP) {
  say(" Editing profile coefficient constraints:");
  // The single list being edited; RDCONS replaces its contents whenever the coefficient changes.
  auto list = std::make_unique<Constraints>();
  int p = 0;
  const MenuDef m = menu();
  // Starting on K makes the first action the choice of a coefficient, so p is 1..MAXPRCF before
  // any command stores under list_key(p).
  char cmd = 'K';
  for (;;) {
    char next = 0;
    switch (cmd) {
      case 'K': {
        // The list is written back before RDCONS overwrites it with the new coefficient's list.
        if (p != 0) WRCONS(IEXP, list_key(p), *list);
        p = 0;
        ASKINT("Enter profile coef. sequence number to be edited (1-36)", 1, p);
        while (p < 1 || p > MAXPRCF) ASKINT("Enter profile coef. sequence number to be edited (1-36)", 0, p);
        RDCONS(IEXP, list_key(p), *list);
        next = 'L';
        break;
      }
      case 'N':
        if (p != 0) WRCONS(IEXP, list_key(p), *list);
        // Wraps: from MAXPRCF the next coefficient is 1.
        p = p % MAXPRCF + 1;
        RDCONS(IEXP, list_key(p), *list);
        next = 'L';
        break;
      case 'L':
        if (list->NCON > 0)
          LSTCONS(list_key(p), *list);
        else
          unit_write(6, "(A,I2)", " There are no constraints for profile coefficient", p);
        break;
      case 'A': {
        if (p != 0) WRCONS(IEXP, list_key(p), *list);
        // A second list keeps the edited one intact; the current one is written first so the
        // listing shows its changes, then read back afterwards.
        auto other = std::make_unique<Constraints>();
        for (int c = 1; c <= MAXPRCF; ++c) {
          RDCONS(IEXP, list_key(c), *other);
          if (other->NCON == 0) continue;
          LSTCONS(list_key(c), *other);
          // Each nonempty list is stored again after it is listed.
          WRCONS(IEXP, list_key(c), *other);
        }
        if (p != 0) RDCONS(IEXP, list_key(p), *list);
        break;
      }
      case 'I':
        INSCONS(1, *list, "phase");
        WRCONS(IEXP, list_key(p), *list);
        next = 'L';
        break;
      case 'D':
        DELCONS(*list);
        WRCONS(IEXP, list_key(p), *list);
        next = 'L';
        break;
      case 'H': HLPCONS(1); break;
      case 'X':
        if (list->NCON > 0) WRCONS(IEXP, list_key(p), *list);
        return;
      default: break;
    }
    cmd = next != 0 ? next : menu_ask(m, 1);
  }
}

}  // namespace vorn
