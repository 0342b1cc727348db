#include "os.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "text.h"

extern char** environ;

namespace vorn {

long long os_file_size(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}

bool os_file_exists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

static std::string self_path() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  return std::string(buf, static_cast<std::size_t>(n));
}

std::time_t os_program_mtime() {
  struct stat st;
  std::string p = self_path();
  if (p.empty() || stat(p.c_str(), &st) != 0) return 0;
  return st.st_mtime;
}

std::string os_program_dir() {
  std::string p = self_path();
  std::size_t s = p.rfind('/');
  return s == std::string::npos ? std::string("./") : p.substr(0, s + 1);
}

DateTime os_local_time(std::time_t t) {
  struct tm tm;
  localtime_r(&t, &tm);
  DateTime d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.hour = tm.tm_hour;
  d.minute = tm.tm_min;
  d.second = tm.tm_sec;
  d.weekday = tm.tm_wday;
  return d;
}

DateTime os_now() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  DateTime d = os_local_time(tv.tv_sec);
  d.millis = static_cast<int>(tv.tv_usec / 1000);
  return d;
}

std::optional<std::string> os_getenv(std::string_view name) {
  for (char** e = environ; e && *e; ++e) {
    std::string_view kv(*e);
    std::size_t eq = kv.find('=');
    if (eq == std::string_view::npos || eq != name.size()) continue;
    if (upper(kv.substr(0, eq)) == upper(name)) return std::string(kv.substr(eq + 1));
  }
  return std::nullopt;
}

std::string os_current_dir() {
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) return std::string();
  return std::string(buf);
}

int os_rename(const std::string& from, const std::string& to, bool no_replace) {
  if (no_replace) {
    if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // File systems without RENAME_NOREPLACE: link then unlink never replaces either.
    if (link(from.c_str(), to.c_str()) != 0) return errno;
    if (unlink(from.c_str()) != 0) return errno;
    return 0;
  }
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int os_remove(const std::string& path) { return unlink(path.c_str()) == 0 ? 0 : errno; }

int os_shell(const std::string& command) {
  std::fflush(stdout);
  int rc = std::system(command.c_str());
  if (rc == -1) return -1;
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace vorn
