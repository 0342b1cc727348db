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
// The constants line of instrument set ISET of the open instrument file IINS, for histogram
// type HT (4 characters; column 3 T, C or E, columns 2-3 "NC", "XC", "XE"), e.g.
// ' Bank  1 DIFC =    7000.00 2-theta =    150.000' or ' Scan  1 Lambda =    1.54060'.
// LABEL is " Bank " or " Scan ", NUMBER the bank or scan shown. TEXT is empty for other types.
// COMPLETE only when the set holds every constants record of the type: " ICONS", and "BNKPAR"
// for time of flight; missing numbers read as 0. A set number outside 1-99 gives an incomplete
// line with no text.
struct IconsLine {
  std::string text;
  bool complete = false;
  float first = 0.0f;  // first value of " ICONS" (DIFC for time of flight)
};
IconsLine icons_line(int iins, int iset, std::string_view ht, std::string_view label, int number);

// List the parameter sets of the open file IINS (NBANK sets, histogram type HTYPE).
void INSBNK(int IINS, int NBANK, std::string_view HTYPE);

// A file name typed for a record that keeps ROOM characters of it (66 for the experiment's file
// records): when it holds a control character, or is longer than ROOM, says so and returns true,
// and the caller asks again, so that no record keeps a name that names another file.
bool said_unkept_name(std::string_view name, std::size_t room);

}  // namespace vorn
