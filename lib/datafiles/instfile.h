// Instrument parameter files: the dialogue that names and opens one, and the list of its sets.
// Owns the default instrument file name of a run.
// Never writes to an instrument file; it only creates an empty one when the caller allows it.
#pragma once
#include <string>
#include <string_view>

namespace vorn {

// Name and open an instrument parameter file on the first free unit from IINST. NEWOK not 0
// lets a new name create an empty file. FNAME (66 characters) comes back as the name opened.
// A file that cannot be opened stops the run.
void OPNINST(int& IINST, int NEWOK, int unused, std::string& FNAME, std::string_view WHAT);
// List the parameter sets of the open file IINS (NBANK sets, histogram type HTYPE).
void INSBNK(int IINS, int NBANK, std::string_view HTYPE);

}  // namespace vorn
