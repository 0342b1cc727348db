// Services shared inside lib/expfile only.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace vorn {

// WRITEXP for a value of at most 68 characters that reports a failed write instead of stopping.
int write_keyed_status(int iunit, std::string_view key, std::string_view value);
// Calls fn(key, value) for every live record from the one keyed FROM on, in key order, as an
// exact read and then next reads give them, with one read of the file. Stops at the first
// result of fn that is not 0 and returns it.
int for_each_from(int iunit, std::string_view from,
                  const std::function<int(const std::string&, const std::string&)>& fn);
// A new empty keyed file (an old file of that name is removed first) on the first free unit at
// or above iunit. Returns 0 or an error code.
int create_keyed(const std::string& fname, int& iunit);
// The "     VERSION" record of a new file: the current version and the program file's date.
int write_new_version(int iunit);

}  // namespace vorn
