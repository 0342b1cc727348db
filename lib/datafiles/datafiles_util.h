// Small helpers shared by the raw-file and instrument-file readers of this folder only.
#pragma once
#include <string>
#include <string_view>

namespace vorn {

// A file name as typed: from its first non-blank character up to the next blank.
std::string first_word(std::string_view s);
// Record where the first bank header stands: 3 after an "Instrument parameter" record, else 2.
int first_header_record(int unit);
// The block written when a header record cannot be translated.
void report_bad_header(const std::string& rec);
// Truncate a parsed number to an integer; false when it has none in 32 bits.
bool to_count(float v, int& out);

}  // namespace vorn
