// Instrument parameter sets as histograms receive them: the line that shows a set's constants
// and the copy of a whole set into a histogram's records.
// Owns nothing between calls. Never writes to the instrument file, and never copies a record
// of another set.
#pragma once
#include <string>
#include <string_view>

#include "lib/datafiles/instfile.h"

namespace vorn {

// The constants line of a set (icons_line, IconsLine) lives with the instrument file reader.

// Copy instrument set ISET (1-99) of IINS into histogram IHST (1-99) of the experiment IEXP:
// from the first record keyed INSKEY(ISET) on, in key order, each record's whole value under
// HSTKEY(IHST) + its field name (key columns 7-12), until a record of another set or the end
// of the file. Returns the number of records copied (0 for a set number outside 1-99).
int copy_instrument_set(int iins, int iset, int iexp, int ihst);

}  // namespace vorn
