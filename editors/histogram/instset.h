// Instrument parameter sets as histograms receive them: the line that shows a set's constants
// and the copy of a whole set into a histogram's records.
// Owns nothing between calls. Never writes to the instrument file, and never copies a record
// of another set.
#pragma once
#include <string>
#include <string_view>

namespace vorn {

// The constants line of instrument set ISET of the open instrument file IINS, for histogram
// type HT (4 characters; column 3 T, C or E, columns 2-3 "NC", "XC", "XE"), e.g.
// ' Bank  1 DIFC =    7000.00 2-theta =    150.000' or ' Scan  1 Lambda =    1.54060'.
// LABEL is " Bank " or " Scan ", NUMBER the bank or scan shown. TEXT is empty for other types.
// COMPLETE is false when the record read last for the type is missing (time of flight
// "BNKPAR", the others " ICONS"); its numbers then read as 0.
struct IconsLine {
  std::string text;
  bool complete = false;
};
IconsLine icons_line(int iins, int iset, std::string_view ht, std::string_view label, int number);

// Copy instrument set ISET (1-99) of IINS into histogram IHST (1-99) of the experiment IEXP:
// from the first record keyed INSKEY(ISET) on, in key order, each record's whole value under
// HSTKEY(IHST) + its field name (key columns 7-12), until a record of another set or the end
// of the file. Returns the number of records copied (0 for a set number outside 1-99).
int copy_instrument_set(int iins, int iset, int iexp, int ihst);

}  // namespace vorn
