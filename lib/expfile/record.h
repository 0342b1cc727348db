// The geometry of a keyed record on disk and the current layout version of experiment files.
// Owns these numbers: every reader and writer of keyed files takes them from here.
// Never holds code.
#pragma once

namespace vorn {

constexpr int KEYED_KEY = 12;    // key: columns 1-12
constexpr int KEYED_VALUE = 68;  // value: columns 13-80
constexpr int KEYED_LINE = 80;   // the text of a record
constexpr int KEYED_RECL = 82;   // the line, a carriage return and a line feed
static_assert(KEYED_KEY + KEYED_VALUE == KEYED_LINE && KEYED_LINE + 2 == KEYED_RECL);

constexpr int IVERS = 6;  // the current layout version of experiment files

}  // namespace vorn
