/*
 * Builds and reads fixed-length, blank-padded text fields addressed by 1-based columns, where a
 * column past the end reads as a blank. Trimming and comparison treat trailing blanks as absent,
 * so "AB" and "AB  " compare equal.
 */
#include "text.h"

#include <algorithm>

namespace vorn {

std::string fit(std::string_view s, std::size_t n) {
  // s is cut to at most n characters, then resize pads with blanks: fit("ab", 4) gives "ab  ",
  // fit("abcdef", 3) gives "abc".
  std::string r(s.substr(0, std::min(n, s.size())));
  r.resize(n, ' ');
  return r;
}

void assign(std::string& field, std::string_view s) { field = fit(s, field.size()); }

std::string cols(std::string_view s, int from, int to) {
  if (from < 1) from = 1;
  if (to < from) return std::string();
  // A from below 1 was raised to 1; cols("abc", 2, 5) gives "bc  ", since columns 4 and 5 lie past
  // the end.
  std::string r(static_cast<std::size_t>(to - from + 1), ' ');
  for (int c = from; c <= to; ++c)
    if (static_cast<std::size_t>(c) <= s.size()) r[static_cast<std::size_t>(c - from)] = s[static_cast<std::size_t>(c - 1)];
  return r;
}

void put(std::string& field, int from, std::string_view text) {
  if (from < 1) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Text reaching past the field's end is dropped, so the field never grows; a from below 1
    // writes nothing.
    std::size_t at = static_cast<std::size_t>(from - 1) + i;
    if (at >= field.size()) break;
    field[at] = text[i];
  }
}

void put_grow(std::string& s, int from, std::string_view text) {
  if (from < 1) return;
  // end is the last column written: put_grow("ab", 4, "x") pads "ab" to "ab " before it places
  // "x".
  std::size_t end = static_cast<std::size_t>(from - 1) + text.size();
  if (s.size() < end) s.resize(end, ' ');
  s.replace(static_cast<std::size_t>(from - 1), text.size(), text);
}

std::string blanks(std::size_t n) { return std::string(n, ' '); }

bool is_blank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

int len_trim(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return static_cast<int>(n);
}

int len_trim_nul(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return static_cast<int>(n);
}

std::string trim_right(std::string_view s) { return std::string(s.substr(0, static_cast<std::size_t>(len_trim(s)))); }

std::string trim_left(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return std::string(s.substr(i));
}

int text_compare(std::string_view a, std::string_view b) {
  std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Unsigned, so bytes above 127 sort after every ASCII character.
    unsigned char ca = i < a.size() ? static_cast<unsigned char>(a[i]) : ' ';
    unsigned char cb = i < b.size() ? static_cast<unsigned char>(b[i]) : ' ';
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

std::string upper(std::string_view s) {
  std::string r(s);
  upcase(r);
  return r;
}

void upcase(std::string& s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

std::string blank_controls(std::string_view s) {
  std::string r(s);
  for (char& c : r) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Tab, newline and carriage return are blanked too; bytes 128 and above are kept.
    if (u < 32 || u == 127) c = ' ';
  }
  return r;
}

}  // namespace vorn
