// Pieces shared by the two atom importers.
#pragma once
#include <string>
#include <string_view>

namespace vorn::atom_import {

constexpr int LINE_LEN = 256;  // characters read from each line of an atom file

void say(std::string_view line);
// A question on a fresh line whose only "yes" is Y (upper-cased answer).
bool ask_yes(std::string_view prompt);
// 8 pi squared in single precision, from 4 arctan 1: an isotropic B over it is UISO.
float eight_pi_squared();
// True when V written with the edit descriptor (e.g. "(F8.5)") is no field of asterisks.
bool fits(std::string_view descriptor, float v);
// Records that can still be added to the keyed file on IEXP before its index is full.
int records_free(int IEXP);
// The next line of the file on UNIT as LINE_LEN characters; false at its end or on an error.
bool read_line(int unit, std::string& line);

void reset_pdb();
void reset_columns();

}  // namespace vorn::atom_import
