// The fixed background points of a powder histogram (" NFXB" and "FXB  n").
// Owns nothing between calls: the points live in the editor's memory while it runs.
// Never changes the stored points before X, so a run that dies in the editor loses nothing,
// and never holds more than 100 points.
#pragma once
#include <string_view>

namespace vorn {

// HKEY: its first six characters are the histogram key prefix (HSTKEY). Returns at X, after
// storing the points in ascending order of position.
void EDTFXB(int IEXP, std::string_view HKEY, std::string_view HTYPE);

}  // namespace vorn
