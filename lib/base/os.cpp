#include "os.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    if (link(from.c_str(), to.c_str()) == 0) return unlink(from.c_str()) == 0 ? 0 : errno;
    if (!os_no_hard_links(errno)) return errno;
    // Nor hard links (FAT): the name is looked at just before an ordinary rename.
    if (os_name_exists(to)) return EEXIST;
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

bool os_name_exists(const std::string& path) {
  struct stat st;
  return !path.empty() && lstat(path.c_str(), &st) == 0;
}

std::string os_link_target(const std::string& path, int* err) {
  if (err) *err = 0;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char buf[PATH_MAX];
  if (!realpath(path.c_str(), buf)) {
    if (err) *err = errno;
    return std::string();
  }
  return std::string(buf);
}

std::string os_followed_dir(const std::string& path) {
  const std::string dir = os_dir_of(path);
  bool linked = false;
  for (std::size_t at = dir.find('/', 1); !linked && at != std::string::npos; at = dir.find('/', at + 1)) {
    struct stat st;
    linked = lstat(dir.substr(0, at).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }
  char buf[PATH_MAX];
  if (!linked || !realpath(dir.c_str(), buf)) return dir;
  return std::string(buf) + "/";
}

// A symbolic link looked at itself stands for no file of its own.
static OsFileType type_of(mode_t mode) {
  if (S_ISREG(mode)) return OsFileType::Regular;
  if (S_ISDIR(mode)) return OsFileType::Directory;
  if (S_ISFIFO(mode)) return OsFileType::Pipe;
  if (S_ISSOCK(mode)) return OsFileType::Socket;
  if (S_ISLNK(mode)) return OsFileType::Missing;
  return OsFileType::Device;
}

static void file_info(const struct stat& st, OsFileInfo& info) {
  info.dev = st.st_dev;
  info.ino = st.st_ino;
  info.size = static_cast<long long>(st.st_size);
  info.links = static_cast<unsigned>(st.st_nlink);
  info.uid = st.st_uid;
  info.gid = st.st_gid;
  info.mode = static_cast<int>(st.st_mode & 07777);
  info.regular = S_ISREG(st.st_mode);
  info.type = type_of(st.st_mode);
}

bool os_stat(const std::string& path, OsFileInfo& info, bool follow) {
  struct stat st;
  if ((follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) return false;
  file_info(st, info);
  return true;
}

bool os_fstat(int fd, OsFileInfo& info) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  file_info(st, info);
  return true;
}

// Errors of an open with O_TMPFILE that mean only that the file system has no unnamed files.
static bool no_unnamed_files(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

int os_create_unique(const std::string& stem, std::string& path, unsigned long long number) {
  const auto name = [&](const struct stat& st) {
    return stem + std::to_string(number != 0 ? number : static_cast<unsigned long long>(st.st_ino));
  };
  // Unnamed until it has its number's name, so that no end of the program leaves it under another.
  int fd = os_create_unnamed(os_dir_of(stem), 0600);
  if (fd >= 0) {
    struct stat st;
    int err = fstat(fd, &st) == 0 ? 0 : errno;
    if (err == 0) {
      path = name(st);
      err = os_name_file(fd, path);
    }
    if (err == 0) return fd;
    ::close(fd);
    if (err == EEXIST) return -err;
  } else if (!no_unnamed_files(-fd)) {
    return fd;
  }
  // Where files cannot be made unnamed: under a random name, then given its number's name before
  // anything is written to it.
  std::string draft = stem + "XXXXXX";
  fd = mkostemp(draft.data(), O_CLOEXEC);
  if (fd < 0) return -errno;
  struct stat st;
  int err = fstat(fd, &st) == 0 ? 0 : errno;
  if (err == 0) {
    path = name(st);
    err = os_rename(draft, path, true);
  }
  if (err != 0) {
    ::unlink(draft.c_str());
    ::close(fd);
    return -err;
  }
  return fd;
}

int os_take_attributes(int fd, const OsFileInfo& want) {
  struct stat have;
  if (fstat(fd, &have) != 0) return errno;
  // Only root may give a file away: then owner and group at once, else the group alone, which a
  // member of the group may give. A change of owner clears setuid and setgid: the mode comes after.
  if (have.st_uid == want.uid || fchown(fd, want.uid, want.gid) != 0) {
    if (have.st_gid != want.gid && fchown(fd, static_cast<uid_t>(-1), want.gid) != 0) return errno;
  }
  if (int err = os_give_mode(fd, want.mode); err != 0) return err;
  if (fstat(fd, &have) != 0) return errno;
  return have.st_gid == want.gid ? 0 : EPERM;
}

int os_give_mode(int fd, int mode) {
  struct stat have;
  if (fchmod(fd, static_cast<mode_t>(mode & 07777)) != 0) {
    // A file system that keeps no modes (FAT through FUSE) gives every file the same one.
    const int err = errno;
    return fstat(fd, &have) == 0 && static_cast<int>(have.st_mode & 07777) == (mode & 07777) ? 0 : err;
  }
  if (fstat(fd, &have) != 0) return errno;
  // The system may drop a setgid bit it does not allow without a word.
  return static_cast<int>(have.st_mode & 07777) == (mode & 07777) ? 0 : EPERM;
}

bool os_no_hard_links(int err) { return err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == EMLINK; }

// Fills out with every byte of the open file in, gives it the attributes of in and syncs it.
static int fill_copy(int in, int out, const OsFileInfo& like) {
  int err = os_take_attributes(out, like);
  char buf[1 << 16];
  // By offset: the descriptor may be shared with a unit, whose position must not move.
  for (off_t at = 0; err == 0;) {
    ssize_t n = ::pread(in, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    for (ssize_t done = 0; done < n && err == 0;) {
      ssize_t w = ::write(out, buf + done, static_cast<std::size_t>(n - done));
      if (w >= 0) done += w;
      else if (errno != EINTR) err = errno;
    }
    at += n;
  }
  // A write by a user without privilege clears the set-id bits: the mode comes after the last.
  if (err == 0) err = os_give_mode(out, like.mode);
  if (err == 0 && ::fsync(out) != 0) err = errno;
  return err;
}

int os_copy_fd(int in, const std::string& to, const std::string& stem, OsFileInfo* made) {
  OsFileInfo like, copy;
  if (!os_fstat(in, like)) return errno;
  // Unnamed until it is whole and its close has been checked: a copy cut short never has the name.
  int out = os_create_unnamed(os_dir_of(to), 0600);
  if (out >= 0) {
    // Named through a second open of it (made while its mode lets its owner read it), so that the
    // close of the one written comes first.
    const int named = ::open(("/proc/self/fd/" + std::to_string(out)).c_str(), O_RDONLY | O_CLOEXEC);
    int err = named < 0 ? errno : fill_copy(in, out, like);
    if (err == 0 && !os_fstat(out, copy)) err = errno;
    if (::close(out) != 0 && err == 0) err = errno;
    if (err == 0) err = os_name_file(named, to);
    os_close(named);
    if (err == 0 && made) *made = copy;
    // An unnamed file that cannot be given a name: the copy is made again under a draft's name.
    if (err == 0 || !(os_no_hard_links(err) || err == ENOENT)) return err;
  } else if (!no_unnamed_files(-out)) {
    return -out;
  }
  std::string draft;
  out = os_create_unique(stem, draft);
  if (out < 0) return -out;
  int err = os_fstat(out, copy) ? fill_copy(in, out, like) : errno;
  if (::close(out) != 0 && err == 0) err = errno;
  // Known by its descriptor: a file put under the draft's name meanwhile is neither the copy nor
  // removed, and does not become the backup.
  OsFileInfo there;
  const auto holds_copy = [&](const std::string& name) { return os_stat(name, there, false) && there.same_file(copy); };
  if (err == 0 && !holds_copy(draft)) err = EEXIST;
  const bool renamed = err == 0 && (err = os_rename(draft, to, true)) == 0;
  if (renamed && !holds_copy(to)) err = EEXIST;
  if (!renamed && holds_copy(draft)) ::unlink(draft.c_str());
  if (err == 0 && made) *made = copy;
  return err;
}

int os_replace(const std::string& from, const std::string& to, const OsFileInfo& expected, const OsFileInfo& moving,
               int& left) {
  left = 0;
  // FROM no longer holds the file to be put in place (another was put under its name): nothing
  // else takes TO.
  if (OsFileInfo src; !os_stat(from, src, false) || !src.same_file(moving)) return ENOENT;
  if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
    OsFileInfo out;
    if (os_stat(from, out, false) && out.same_file(expected)) {
      if (::unlink(from.c_str()) != 0) left = errno;
      return 0;
    }
    // Another file was under the name: it goes back there.
    syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE);
    return EEXIST;
  }
  const int err = errno;
  OsFileInfo now;
  if (!os_stat(to, now, false)) return errno == ENOENT ? os_rename(from, to, true) : errno;
  if (err != EINVAL && err != ENOSYS) return err;
  // A file system that cannot exchange names: the name is looked at just before the rename.
  if (!now.same_file(expected)) return EEXIST;
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::string os_dir_of(const std::string& path) {
  std::size_t s = path.rfind('/');
  return s == std::string::npos ? std::string() : path.substr(0, s + 1);
}

void os_sync_dir(const std::string& path) {
  std::string dir = os_dir_of(path);
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::vector<std::string> os_list_dir(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  }
  closedir(d);
  return names;
}

std::string os_reason(int err) { return std::strerror(err); }

std::string os_scratch_dir() {
  std::string dir = os_getenv("TMPDIR").value_or("");
  if (dir.empty()) dir = "/tmp";
  return dir.back() == '/' ? dir : dir + "/";
}

// The lock file under path, made when missing; -errno when it cannot be opened.
static int open_lock_file(const std::string& path, const std::string& like) {
  // A link planted under the name is not followed: the lock would make a file where it points.
  // Nonblocking, so that a pipe under the name does not wait for a writer.
  const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  // Whoever may edit the file like may open its lock: its group and permission bits, not the
  // umask's. A lock file of fewer bits still works, read-only.
  struct stat st;
  const bool liked = !like.empty() && stat(like.c_str(), &st) == 0;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | flags, liked ? (st.st_mode & 0666) : 0666);
  if (fd >= 0) {
    if (liked) {
      if (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
        // not a member of the file's group: the lock keeps this user's group
      }
      ::fchmod(fd, st.st_mode & 0666);
    }
    return fd;
  }
  if (errno != EEXIST) return -errno;
  fd = ::open(path.c_str(), O_RDWR | flags);
  // flock works on a file open for reading: another user's lock file left behind is no obstacle.
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | flags);
  if (fd < 0 && errno == ENOENT) return open_lock_file(path, like);  // removed between the two opens
  if (fd < 0) return -errno;
  // A run's lock file is always empty: one that holds anything is not taken over (and removed).
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0) {
    ::close(fd);
    return -ENOTEMPTY;
  }
  return fd;
}

int os_lock(const std::string& path, bool exclusive, OsLock& lock, const std::string& like) {
  // The holder removes the file when it is done: a lock taken on a file that has since lost
  // its name is worth nothing, so the name is checked again after locking.
  for (;;) {
    int fd = open_lock_file(path, like);
    if (fd < 0) return -fd;
    if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
      int e = errno;
      ::close(fd);
      return e == EWOULDBLOCK ? EWOULDBLOCK : e;
    }
    struct stat held, named;
    if (fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev) {
      lock.fd = fd;
      lock.path = path;
      lock.exclusive = exclusive;
      return 0;
    }
    ::close(fd);
  }
}

bool os_holds(const std::string& path, const OsLock& lock) {
  struct stat held, named;
  return lock.fd >= 0 && fstat(lock.fd, &held) == 0 && stat(path.c_str(), &named) == 0 &&
         held.st_ino == named.st_ino && held.st_dev == named.st_dev;
}

int os_lock_existing(const std::string& path) {
  // Nonblocking: a pipe under the name would wait for a writer.
  const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  int fd = ::open(path.c_str(), O_RDWR | flags);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EISDIR || errno == ETXTBSY))
    fd = ::open(path.c_str(), O_RDONLY | flags);
  if (fd < 0) return -errno;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (int e = os_lock_fd(fd); e != 0) {
    ::close(fd);
    return -e;
  }
  return fd;
}

int os_lock_fd(int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno; }

bool os_fd_writable(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

void os_close(int fd) {
  if (fd >= 0) ::close(fd);
}

OsFileType os_file_type(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return OsFileType::Missing;
  return type_of(st.st_mode);
}

const char* os_type_words(OsFileType type) {
  switch (type) {
    case OsFileType::Directory: return "a directory";
    case OsFileType::Pipe: return "a pipe (FIFO)";
    case OsFileType::Device: return "a device";
    case OsFileType::Socket: return "a socket";
    default: return "";
  }
}

int os_create_unnamed(const std::string& dir, int mode) {
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, static_cast<mode_t>(mode));
  return fd >= 0 ? fd : -errno;
}

int os_create_scratch(const std::string& dir) {
  int fd = os_create_unnamed(dir, 0600);
  if (fd >= 0 || !no_unnamed_files(-fd)) return fd;
  std::string name = dir + "vornXXXXXX";
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -errno;
  ::unlink(name.c_str());
  return fd;
}

int os_name_file(int fd, const std::string& path) {
  // Through the descriptor's link in /proc: naming the descriptor itself may need privilege.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

void os_unlock(OsLock& lock) {
  if (lock.fd < 0) return;
  // Only async-signal-safe calls: this also runs when an interrupt ends the program.
  // A shared lock removes the file only when no one else holds it.
  if ((lock.exclusive || flock(lock.fd, LOCK_EX | LOCK_NB) == 0) && os_holds(lock.path, lock)) ::unlink(lock.path.c_str());
  ::close(lock.fd);
  lock.fd = -1;
}

}  // namespace vorn
