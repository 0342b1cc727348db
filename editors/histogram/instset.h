// Instrument parameter sets as histograms receive them: whether a set has its constants, the
// copy of a whole set into a histogram's records, and whether it gives the profile records.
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
// of the file; control characters of a value are stored as blanks. Returns the number of
// records copied (0 for a set number outside 1-99).
int copy_instrument_set(int iins, int iset, int iexp, int ihst);

// Whether every number of set ISET of IINS (type HT) reads as a finite value where the programs
// read it: " ICONS" by type, "BNKPAR", "I ITYP", "ICOFFk" and the "PRCFm" headers and
// coefficients. When one does not, says so on unit 6, naming its record, and returns false:
// nothing may then be written for the histogram.
bool set_values_read(int iins, int iset, std::string_view ht);

// Whether an instrument file's histogram type (value columns 3-6 of "INS   HTYPE ") is a powder
// type a histogram can be made of: PNT, PNC, PXC or PXE in its first three columns.
bool powder_type_known(std::string_view ht);
// Stops the run as a failed one, naming the instrument file and its type, when the type is not
// such a powder type: nothing may be made of it.
void require_powder_type(std::string_view insnam, std::string_view ht);

// Whether histogram IHST (1-99) of type HTYPE, once set ISET of IINS is copied into it, has the
// profile records its new histogram-phase pairs are made from (HSTDEF): the header "PRCF1 " or
// "PRCF  " and every coefficient record it announces, from the set or else the histogram.
// Always true for a type that is not powder or when every phase has its pair already. When
// false it says so on unit 6: nothing may then be written for the histogram, or HSTDEF stops.
bool set_gives_profile_records(int iins, int iset, int iexp, int ihst, std::string_view htype);

}  // namespace vorn
