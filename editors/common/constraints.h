// Constraint lists: the "LEQV" record family that stores every constraint list of an
// experiment, and the editor of one list with its pieces (read, store, list, insert, delete,
// examples, number selections), which the profile-coefficient constraint editor shares.
// Owns nothing between calls: the list being edited is the caller's Constraints value.
// Never deletes a list's records when reading it: the file keeps the stored list until WRCONS
// replaces it, so a run that dies with an editor open loses nothing.
#pragma once
#include <string>
#include <string_view>

#include "lib/base/array1.h"

namespace vorn {

constexpr int MAXCONS = 99;  // constraints per list (two key columns)
constexpr int MAXTERM = 27;  // terms per constraint (nine term records of three)

// One list in memory. TEXTS(t, i) is the 12-character selection text of term t of constraint
// i, MULTS(t, i) its multiplier; the terms of a constraint end at its first blank text.
struct Constraints {
  Constraints();
  int NCON = 0;
  Table2<std::string, MAXTERM, MAXCONS> TEXTS;
  Table2<float, MAXTERM, MAXCONS> MULTS;
};

// Read the list whose key prefix is KEY(1:9); a missing list has NCON 0. Counts in the file
// beyond the tables are limited to them, with a message.
void RDCONS(int IEXP, std::string_view KEY, Constraints& C);
// Store the list: its records are written over the old ones and only the surplus is deleted;
// an empty list leaves no record.
void WRCONS(int IEXP, std::string_view KEY, const Constraints& C);
// List the constraints on the terminal, three terms a line.
void LSTCONS(std::string_view KEY, const Constraints& C);
// Add one constraint, asking its terms. PHASED 1: each term has a part named ITEM (e.g.
// "phase") before the histogram part. A full list is refused with a message.
void INSCONS(int PHASED, Constraints& C, std::string_view ITEM);
// Ask a selection of constraints and delete them, renumbering the rest.
void DELCONS(Constraints& C);
// Examples of legal constraints; PHASED 1 gives the phase-and-histogram forms.
void HLPCONS(int PHASED);
// Parse a selection n, n:m or ALL against 1..NMAX into N1..N2; 0 when valid, 1 otherwise.
int PRSRANGE(std::string_view TEXT, int NMAX, int& N1, int& N2);

// Edit the list "LEQV " + KIND (4 characters) over histograms, shown to the user as NAME.
// NHST and HTYP are accepted for the callers' sake and not used. Stores the list at X.
void EDTCONS(int IEXP, int NHST, const Array1<std::string>& HTYP, std::string_view KIND, std::string_view NAME);

}  // namespace vorn
