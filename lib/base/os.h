// Operating-system services: file facts, dates, environment, directory, rename, delete, shell.
// Owns the fault-injection switch for file writes (tests only).
// Never prints: callers report failures in the system's own words.
#pragma once
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// Size of a file in bytes; -1 when it does not exist or cannot be read.
long long os_file_size(const std::string& path);
bool os_file_exists(const std::string& path);
// Modification time of the running program's own file (0 when unknown).
std::time_t os_program_mtime();
struct DateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
  int weekday = 0;  // 0 = Sunday
};
DateTime os_local_time(std::time_t t);
DateTime os_now();
// Environment variable, the name matched without regard to letter case.
std::optional<std::string> os_getenv(std::string_view name);
std::string os_current_dir();
// Rename; with no_replace an existing target is never overwritten. Returns 0 or errno.
int os_rename(const std::string& from, const std::string& to, bool no_replace = false);
// Delete a file. Returns 0 or errno.
int os_remove(const std::string& path);
// Run a command line through the shell; returns its exit status.
int os_shell(const std::string& command);
// Directory of the running program's own file, with a trailing '/'.
std::string os_program_dir();

}  // namespace vorn
