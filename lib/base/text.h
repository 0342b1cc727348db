// Fixed-length text fields: blank-padded strings of a declared size, 1-based columns.
// Owns the comparison rule of keys and answers (unsigned bytes, blank-padded).
// Never trims a field on its own: callers decide when trailing blanks go.
#pragma once
#include <string>
#include <string_view>

namespace vorn {

// A field of n characters: s cut or blank-padded to n.
std::string fit(std::string_view s, std::size_t n);
// Assign into an existing field, keeping its size.
void assign(std::string& field, std::string_view s);
// Columns from..to (1-based, inclusive); columns past the end read as blanks.
std::string cols(std::string_view s, int from, int to);
// Put text at column `from` (1-based); the field keeps its size (text past the end is cut).
void put(std::string& field, int from, std::string_view text);
// Put text at column `from`, growing the string with blanks as needed.
void put_grow(std::string& s, int from, std::string_view text);
std::string blanks(std::size_t n);
bool is_blank(std::string_view s);
// Length without trailing blanks.
int len_trim(std::string_view s);
// Length without trailing blanks and NUL characters.
int len_trim_nul(std::string_view s);
std::string trim_right(std::string_view s);
std::string trim_left(std::string_view s);
// Compare as the system does: unsigned bytes, the shorter padded with blanks.
int text_compare(std::string_view a, std::string_view b);
inline bool text_equal(std::string_view a, std::string_view b) { return text_compare(a, b) == 0; }
std::string upper(std::string_view s);
void upcase(std::string& s);
std::string lower(std::string_view s);
// Text from outside that is stored (titles, names): each control character (codes 0-31, 127)
// becomes a blank, so a record keeps its one line and a listing its columns.
std::string blank_controls(std::string_view s);

}  // namespace vorn
