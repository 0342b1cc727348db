// The element table of the atom data file: symbols right-justified in two capitals.
// Position gives Z: 1-3 are hydrogen and its isotopes (Z 1), position p >= 4 is Z p - 2.
#include "lib/datafiles/atomdata.h"

namespace vorn {

namespace {
constexpr std::array<std::string_view, NELEM> kElements = {
    " H", " D", " T",  // Z 1: hydrogen, deuterium, tritium
    "HE", "LI", "BE", " B", " C", " N", " O", " F", "NE", "NA",  // Z 2-11
    "MG", "AL", "SI", " P", " S", "CL", "AR", " K", "CA", "SC",  // Z 12-21
    "TI", " V", "CR", "MN", "FE", "CO", "NI", "CU", "ZN", "GA",  // Z 22-31
    "GE", "AS", "SE", "BR", "KR", "RB", "SR", " Y", "ZR", "NB",  // Z 32-41
    "MO", "TC", "RU", "RH", "PD", "AG", "CD", "IN", "SN", "SB",  // Z 42-51
    "TE", " I", "XE", "CS", "BA", "LA", "CE", "PR", "ND", "PM",  // Z 52-61
    "SM", "EU", "GD", "TB", "DY", "HO", "ER", "TM", "YB", "LU",  // Z 62-71
    "HF", "TA", " W", "RE", "OS", "IR", "PT", "AU", "HG", "TL",  // Z 72-81
    "PB", "BI", "PO", "AT", "RN", "FR", "RA", "AC", "TH", "PA",  // Z 82-91
    " U", "NP", "PU", "AM", "CM", "BK", "CF",  // Z 92-98
};
// A short initialiser would leave blank entries at the end: check both ends of the table.
static_assert(kElements[3] == "HE" && kElements[NELEM - 1] == "CF", "H, D, T and helium to californium");
}  // namespace

const std::array<std::string_view, NELEM> ELEMENT_TABLE = kElements;

}  // namespace vorn
