// The editing commands of DOVRALT, one per command letter, each handing the run to its editor.
// Owns nothing between calls; the history record and the rewrite stay with main.
// Never builds a key from an answer before checking it against the table it indexes.
//
// Each returns true when its editor ran (the run then records the command's change flag),
// false when the editor is not part of this build.
#pragma once
#include <string>

#include "lib/base/array1.h"

namespace vorn::dovralt {

bool command_phases(int iexp, int iterm);                                  // P
bool command_histogram(int iexp, int& nhst, Array1<std::string>& htyp);    // H
bool command_atoms(int iexp);                                              // A
bool command_dummy(int iexp, int& nhst, Array1<std::string>& htyp);        // D

}  // namespace vorn::dovralt
