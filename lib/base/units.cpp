// Units are kept in a map by number. Direct-access files use pread/pwrite on a descriptor so
// each record write reaches the file at once; sequential files use stdio streams.
#include "units.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "os.h"
#include "stop.h"

namespace vorn {
namespace {

// The buffer of a sequential file: stdio's own would make a 5 MB table some thousand writes.
constexpr std::size_t SEQ_BUFFER = std::size_t{1} << 16;

struct Unit {
  std::string name;
  Access access = Access::Sequential;
  int recl = 0;
  int fd = -1;               // direct access
  std::FILE* fp = nullptr;   // sequential
  bool scratch = false;
  bool cut = false;          // sequential: the file already ends at the write position
  bool writable = true;
  bool unnamed = false;      // its name is the one it is to get (unit_create_unnamed)
  bool has_id = false;       // the identity of the file it has open, in the table of held files
  std::pair<unsigned long long, unsigned long long> id;
  // Sequential: the reason the first write failed. The stream may hold part of what was
  // written after it, so every later write and the close report it too.
  int werr = 0;
};

std::map<int, Unit>& table() {
  static std::map<int, Unit> t;
  return t;
}

// The files a run holds, by device and inode: what each is, how many units have it open, and
// whether it is held for the whole run.
struct Held {
  std::string what;
  int open = 0;
  bool for_run = false;
  // A descriptor kept while the file is held for the run: while it is open, no other file can
  // take the inode number of one that was removed.
  int pin = -1;
};
using FileId = std::pair<unsigned long long, unsigned long long>;
std::map<FileId, Held>& held() {
  static std::map<FileId, Held> h;
  return h;
}

FileId id_of(const struct stat& st) { return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)}; }

// The unit's file enters the table; an input stays in it for the run.
void hold_open(Unit& u, int fd, bool input) {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return;
  u.has_id = true;
  u.id = id_of(st);
  Held& h = held()[u.id];
  ++h.open;
  h.for_run = h.for_run || input;
  if (input && h.pin < 0) h.pin = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (h.what.empty()) h.what = input ? "a file this run reads" : "a file this run writes";
}

void release(const Unit& u) {
  if (!u.has_id) return;
  auto it = held().find(u.id);
  if (it == held().end()) return;
  if (--it->second.open <= 0 && !it->second.for_run) held().erase(it);
}

// Puts the unit in the table, its file among those held.
int put_unit(int unit, Unit& u, int fd, bool input) {
  hold_open(u, fd, input);
  table()[unit] = u;
  return IO_OK;
}

bool is_held(const struct stat& st) { return held().count(id_of(st)) != 0; }

// Why an output may not be written into the file open on fd: a directory, a pipe or a socket
// (which could hold a writer for ever), a file held, or, when only a regular file will do, a device.
int output_refusal(int fd, bool regular_only) {
  struct stat st;
  if (fstat(fd, &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || (regular_only && !S_ISREG(st.st_mode))) return ESPIPE;
  return is_held(st) ? ETXTBSY : 0;
}

int fail_countdown = 0;
int read_fail_countdown = 0;

// The last failure on each unit number since its last open: which file, and why.
struct Failure {
  std::string name;
  int err = 0;
};
std::map<int, Failure>& failures() {
  static std::map<int, Failure> f;
  return f;
}

int failed(int unit, const std::string& name, int err) {
  failures()[unit] = Failure{name, err != 0 ? err : EIO};
  return IO_ERR;
}

// True when the injected fault says this write must fail; it fails as a full disk does.
bool injected_failure() {
  if (fail_countdown <= 0) return false;
  if (--fail_countdown != 0) return false;
  errno = ENOSPC;
  return true;
}

// All of data at offset at, or the reason it could not be written.
int write_all(int fd, const char* data, std::size_t size, off_t at) {
  while (size > 0) {
    ssize_t n = ::pwrite(fd, data, size, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    data += n;
    size -= static_cast<std::size_t>(n);
    at += n;
  }
  return 0;
}

// True when the injected fault says this read must fail; it fails as a bad disk block does.
bool injected_read_failure() {
  if (read_fail_countdown <= 0) return false;
  if (--read_fail_countdown != 0) return false;
  errno = EIO;
  return true;
}

Unit* find(int unit) {
  auto it = table().find(unit);
  return it == table().end() ? nullptr : &it->second;
}

}  // namespace

void units_fail_write_after(int n) { fail_countdown = n; }
void units_fail_read_after(int n) { read_fail_countdown = n; }

namespace {

// An input file is opened for reading only; any other file for writing where it may be.
int open_unit(int unit, const std::string& name, FileStatus status, Access access, int recl, bool input) {
  if (unit == 5 || unit == 6 || find(unit)) return IO_ERR;
  failures().erase(unit);
  if (access == Access::Direct && recl <= 0) return IO_ERR;
  Unit u;
  u.access = access;
  u.recl = recl;
  std::string path = name;
  if (status == FileStatus::Scratch) {
    // Nameless from the start: no end of the program, an interrupt or a kill included, leaves
    // it behind, and no other run or user can reach it.
    const std::string dir = os_scratch_dir();
    const int fd = os_create_scratch(dir);
    if (fd < 0) return failed(unit, dir, -fd);
    path = dir + "(scratch file)";
    u.scratch = true;
    if (access == Access::Direct) {
      u.fd = fd;
    } else {
      u.fp = fdopen(fd, "w+");
      if (!u.fp) {
        close(fd);
        return IO_ERR;
      }
    }
    u.name = path;
    return put_unit(unit, u, u.fd >= 0 ? u.fd : fileno(u.fp), false);
  }
  if (path.empty()) return IO_ERR;
  struct stat st;
  bool exists = stat(path.c_str(), &st) == 0;
  if (status == FileStatus::New && exists) return failed(unit, path, EEXIST);
  if (status == FileStatus::Old && !exists) return failed(unit, path, ENOENT);
  if (exists && S_ISDIR(st.st_mode)) return failed(unit, path, EISDIR);
  u.name = path;
  // A new file is created exclusively, so an existing file (or a link planted under the
  // name) is never opened as if it were new; an old one is never made, even when it went
  // missing since it was looked at.
  int create = status == FileStatus::New ? (O_CREAT | O_EXCL) : status == FileStatus::Old ? 0 : O_CREAT;
  if (access == Access::Direct) {
    // Without waiting: a pipe put under the name would hold the open until a writer came. Only
    // a regular file has records to seek.
    int fd = input ? -1 : ::open(path.c_str(), O_RDWR | O_NONBLOCK | create, 0644);
    if (fd < 0 && status != FileStatus::New) {
      fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
      u.writable = false;
    }
    if (fd < 0) return failed(unit, path, errno);
    struct stat opened;
    const int err = fstat(fd, &opened) != 0   ? errno
                    : S_ISREG(opened.st_mode) ? 0
                    : S_ISDIR(opened.st_mode) ? EISDIR
                                              : ESPIPE;
    if (err != 0) {
      ::close(fd);
      return failed(unit, path, err);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    u.fd = fd;
  } else {
    int flags = access == Access::Append ? (O_RDWR | O_APPEND | create) : (O_RDWR | create);
    // An output written over an old file never goes into one the run holds, nor waits on a pipe.
    const bool output = !input && (status == FileStatus::Unknown || access == Access::Append);
    int fd = input ? -1 : ::open(path.c_str(), flags | (output ? O_NONBLOCK : 0), 0644);
    if (fd >= 0 && output) {
      if (const int err = output_refusal(fd, false); err != 0) {
        ::close(fd);
        return failed(unit, path, err);
      }
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    bool readonly = false;
    if (fd < 0 && exists && status != FileStatus::New && access != Access::Append) {
      fd = ::open(path.c_str(), O_RDONLY);
      readonly = true;
    }
    if (fd < 0) return failed(unit, path, errno);
    u.writable = !readonly;
    u.fp = fdopen(fd, readonly ? "r" : (access == Access::Append ? "a+" : "r+"));
    if (!u.fp) {
      ::close(fd);
      return IO_ERR;
    }
    std::setvbuf(u.fp, nullptr, _IOFBF, SEQ_BUFFER);  // a table of many lines in few writes
    u.cut = access == Access::Append;
  }
  return put_unit(unit, u, u.fd >= 0 ? u.fd : fileno(u.fp), input);
}

}  // namespace

int unit_open(int unit, const std::string& name, FileStatus status, Access access, int recl) {
  return open_unit(unit, name, status, access, recl, false);
}

int unit_open_input(int unit, const std::string& name, Access access, int recl) {
  if (access == Access::Append) return IO_ERR;
  return open_unit(unit, name, FileStatus::Old, access, recl, true);
}

namespace {
// The unit of a new direct-access file just made on descriptor fd.
int add_made(int unit, int fd, const std::string& name, int recl, bool unnamed) {
  Unit u;
  u.access = Access::Direct;
  u.recl = recl;
  u.fd = fd;
  u.name = name;
  u.unnamed = unnamed;
  return put_unit(unit, u, fd, false);
}
}  // namespace

int unit_create_unique(int unit, std::string& name, int recl, unsigned long long number) {
  if (unit == 5 || unit == 6 || find(unit) || recl <= 0 || name.empty()) return IO_ERR;
  failures().erase(unit);
  std::string path;
  int fd = os_create_unique(name, path, number);
  if (fd < 0) return failed(unit, path.empty() ? name : path, -fd);
  name = path;
  return add_made(unit, fd, path, recl, false);
}

int unit_open_fd(int unit, int fd, const std::string& name, int recl) {
  if (unit == 5 || unit == 6 || find(unit) || recl <= 0) {
    os_close(fd);
    return IO_ERR;
  }
  failures().erase(unit);
  if (fd < 0) return failed(unit, name, -fd);
  add_made(unit, fd, name, recl, false);
  find(unit)->writable = os_fd_writable(fd);
  return IO_OK;
}

int unit_dup_fd(int unit) {
  Unit* u = find(unit);
  if (!u || (u->fd < 0 && !u->fp)) return -EBADF;
  if (u->fp && std::fflush(u->fp) != 0) return -(errno != 0 ? errno : EIO);
  const int fd = fcntl(u->fp ? fileno(u->fp) : u->fd, F_DUPFD_CLOEXEC, 0);
  return fd >= 0 ? fd : -errno;
}

int unit_renumber(int from, int to, const std::string& name) {
  Unit* u = find(from);
  if (!u || to == 5 || to == 6 || find(to)) return IO_ERR;
  Unit moved = *u;
  moved.name = name;
  table().erase(from);
  table()[to] = moved;
  failures().erase(to);
  return IO_OK;
}

int unit_create_unnamed(int unit, const std::string& name, int recl) {
  if (unit == 5 || unit == 6 || find(unit) || recl <= 0 || name.empty()) return IO_ERR;
  failures().erase(unit);
  int fd = os_create_unnamed(os_dir_of(name));
  if (fd < 0) return failed(unit, name, -fd);
  return add_made(unit, fd, name, recl, true);
}

int unit_name_file(int unit) {
  Unit* u = find(unit);
  if (!u || !u->unnamed) return EINVAL;
  if (int err = os_name_file(u->fd, u->name); err != 0) return err;
  u->unnamed = false;
  return 0;
}

int unit_take_attributes(int unit, const OsFileInfo& like) {
  Unit* u = find(unit);
  return u && u->fd >= 0 ? os_take_attributes(u->fd, like) : EBADF;
}

int unit_give_mode(int unit, int mode) {
  Unit* u = find(unit);
  return u && u->fd >= 0 ? os_give_mode(u->fd, mode) : EBADF;
}

bool unit_file_info(int unit, OsFileInfo& info) {
  Unit* u = find(unit);
  return u && u->fd >= 0 && os_fstat(u->fd, info);
}

bool unit_last_failure(int unit, std::string& name, int& err) {
  auto it = failures().find(unit);
  if (it == failures().end()) return false;
  name = it->second.name;
  err = it->second.err;
  return true;
}

void FNDUNIT(int& iunit) {
  int u = (iunit < 11 || iunit > 90) ? 11 : iunit;
  while (u <= 99 && unit_is_open(u)) ++u;
  if (u > 99) {
    unit_write(6, "(A)", " *** No free unit number is left for another file ***");
    stop_error("Halt in FNDUNIT");
  }
  iunit = u;
}

void unit_hold(int unit, std::string what) {
  Unit* u = find(unit);
  if (u && u->has_id) held()[u->id].what = std::move(what);
}

void files_hold(const OsFileInfo& id, std::string what) {
  const FileId key{id.dev, id.ino};
  Held& h = held()[key];
  h.for_run = true;
  h.what = std::move(what);
  for (auto& [number, u] : table())
    if (h.pin < 0 && u.has_id && u.id == key) h.pin = fcntl(u.fd >= 0 ? u.fd : fileno(u.fp), F_DUPFD_CLOEXEC, 0);
}

void files_release(const OsFileInfo& id) {
  auto it = held().find({id.dev, id.ino});
  if (it == held().end()) return;
  it->second.for_run = false;
  if (it->second.pin >= 0) ::close(it->second.pin);
  it->second.pin = -1;
  if (it->second.open <= 0) held().erase(it);
}

std::string held_as(const std::string& name) {
  struct stat st;
  if (name.empty() || stat(name.c_str(), &st) != 0) return "";
  if (!S_ISREG(st.st_mode)) return os_type_words(os_file_type(name));
  auto it = held().find(id_of(st));
  return it == held().end() ? "" : it->second.what;
}

bool said_held(const std::string& name) {
  const std::string what = held_as(name);
  if (what.empty()) return false;
  unit_write_line(6, " *** The file " + name + " is " + what + " - it is not overwritten; another name is needed ***");
  return true;
}

int unit_open_output(int unit, const std::string& name, bool exclusive) {
  if (unit == 5 || unit == 6 || find(unit) || name.empty()) return IO_ERR;
  failures().erase(unit);
  const int flags = O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | (exclusive ? O_EXCL : 0);
  int fd = ::open(name.c_str(), flags, 0644);
  struct stat st;
  if (fd < 0 && errno == ELOOP && !exclusive && lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // A link under the name is replaced by the file, never followed; what it leads to is kept,
    // and one that leads to a file held is refused.
    if (!held_as(name).empty()) return failed(unit, name, ETXTBSY);
    ::unlink(name.c_str());
    fd = ::open(name.c_str(), flags | O_EXCL, 0644);
  }
  if (fd < 0) return failed(unit, name, errno);
  int err = output_refusal(fd, true);
  if (err == 0) err = os_lock_fd(fd);
  // Emptied only once it is this run's alone.
  if (err == 0 && ::ftruncate(fd, 0) != 0) err = errno;
  if (err == 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* fp = err == 0 ? fdopen(fd, "r+") : nullptr;
  if (!fp) {
    if (err == 0) err = errno;
    ::close(fd);
    return failed(unit, name, err);
  }
  Unit u;
  u.name = name;
  u.fp = fp;
  u.cut = true;
  return put_unit(unit, u, fd, false);
}

bool unit_writable(int unit) {
  Unit* u = find(unit);
  return u && u->writable;
}

bool unit_is_open(int unit) { return unit == 5 || unit == 6 || find(unit) != nullptr; }

int unit_close(int unit, CloseStatus status) {
  Unit* u = find(unit);
  if (!u) return IO_OK;
  // The last of a sequential file's lines reach it only here: a failure now is a failed write.
  int err = u->werr;
  if (u->fp && std::fclose(u->fp) != 0 && err == 0) err = errno != 0 ? errno : EIO;
  if (u->fd >= 0 && ::close(u->fd) != 0 && err == 0) err = errno != 0 ? errno : EIO;
  // Only the file it opened: another put under the name meanwhile is left alone.
  struct stat st;
  if (status == CloseStatus::Delete && !u->scratch && !u->unnamed && u->has_id && lstat(u->name.c_str(), &st) == 0 &&
      id_of(st) == u->id)
    ::unlink(u->name.c_str());
  const std::string name = u->name;
  release(*u);
  table().erase(unit);
  return err != 0 ? failed(unit, name, err) : IO_OK;
}

void unit_close_all() {
  while (!table().empty()) unit_close(table().begin()->first, CloseStatus::Keep);
  std::fflush(stdout);
}

std::string unit_name(int unit) {
  Unit* u = find(unit);
  return u ? u->name : std::string();
}

int unit_recl(int unit) {
  Unit* u = find(unit);
  return u ? u->recl : 0;
}

int unit_read_rec(int unit, int recno, std::string& rec) {
  Unit* u = find(unit);
  if (!u || u->fd < 0 || recno < 1) return IO_ERR;
  rec.assign(static_cast<std::size_t>(u->recl), ' ');
  off_t at = static_cast<off_t>(recno - 1) * u->recl;
  ssize_t n = injected_read_failure() ? -1 : ::pread(u->fd, rec.data(), static_cast<std::size_t>(u->recl), at);
  if (n < 0) return failed(unit, u->name, errno);
  if (n < u->recl) return IO_END;
  return IO_OK;
}

int unit_read_recs(int unit, int first, int count, std::string& data) {
  Unit* u = find(unit);
  if (!u || u->fd < 0 || first < 1 || count < 0) {
    data.clear();
    return IO_ERR;
  }
  const std::size_t want = static_cast<std::size_t>(count) * static_cast<std::size_t>(u->recl);
  // Every byte kept is read into: only the part beyond what data held before is blanked.
  data.resize(want);
  std::size_t got = 0;
  off_t at = static_cast<off_t>(first - 1) * u->recl;
  while (got < want) {
    ssize_t n = injected_read_failure() ? -1 : ::pread(u->fd, data.data() + got, want - got, at + static_cast<off_t>(got));
    if (n < 0) {
      data.clear();
      return failed(unit, u->name, errno);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  data.resize(got - got % static_cast<std::size_t>(u->recl));
  return IO_OK;
}

int unit_write_rec(int unit, int recno, std::string_view data) {
  Unit* u = find(unit);
  if (!u || u->fd < 0 || recno < 1) return IO_ERR;
  std::string rec(data.substr(0, std::min<std::size_t>(data.size(), static_cast<std::size_t>(u->recl))));
  rec.resize(static_cast<std::size_t>(u->recl), ' ');
  if (injected_failure()) return failed(unit, u->name, errno);
  off_t at = static_cast<off_t>(recno - 1) * u->recl;
  if (int e = write_all(u->fd, rec.data(), rec.size(), at); e != 0) return failed(unit, u->name, e);
  return IO_OK;
}

int unit_write_recs(int unit, int first, std::string_view data) {
  Unit* u = find(unit);
  if (!u || u->fd < 0 || first < 1 || data.size() % static_cast<std::size_t>(u->recl) != 0) return IO_ERR;
  // Blocks of many records: one transfer each, not one per record.
  const std::size_t block = static_cast<std::size_t>(u->recl) * 4096;
  off_t at = static_cast<off_t>(first - 1) * u->recl;
  for (std::size_t done = 0; done < data.size(); done += block) {
    const std::size_t n = std::min(block, data.size() - done);
    if (injected_failure()) return failed(unit, u->name, errno);
    if (int e = write_all(u->fd, data.data() + done, n, at + static_cast<off_t>(done)); e != 0)
      return failed(unit, u->name, e);
  }
  return IO_OK;
}

int unit_nrec(int unit) {
  Unit* u = find(unit);
  if (!u || u->fd < 0) return 0;
  struct stat st;
  if (fstat(u->fd, &st) != 0) return 0;
  return static_cast<int>(st.st_size / u->recl);
}

long long unit_file_size(int unit) {
  Unit* u = find(unit);
  struct stat st;
  if (!u || u->fd < 0 || fstat(u->fd, &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

namespace {
// A failure of a file ends the run here unless the caller names what was read first.
int read_line(int unit, std::string& line, std::size_t limit, bool stop_on_failure) {
  std::FILE* fp = nullptr;
  if (unit == 5) {
    std::fflush(stdout);
    fp = stdin;
  } else {
    Unit* u = find(unit);
    if (!u || !u->fp) return IO_ERR;
    fp = u->fp;
    if (u->access != Access::Append) u->cut = false;
  }
  line.clear();
  int c = EOF;
  std::size_t length = 0;  // of the whole line: what is past the limit is passed over
  const bool fault = unit != 5 && injected_read_failure();
  while (!fault && (c = getc_unlocked(fp)) != EOF && c != '\n') {
    if (++length > LINE_RUN) break;
    if (length <= limit) line += static_cast<char>(c);
  }
  if (fault || (c == EOF && std::ferror(fp))) {
    // Neither the end of the file nor, when part of a line was read, the end of a line.
    const int err = fault ? EIO : errno;
    std::clearerr(fp);
    if (unit == 5) return IO_ERR;
    const int rc = failed(unit, find(unit)->name, err);
    if (!stop_on_failure) return rc;
    STPIOERR(rc, unit);
  }
  if (length > LINE_RUN) {
    // No text file has such a line (a device that never ends one): reading on would never end.
    unit_write(6, "(A,A,A,I6,A)", " *** ", unit == 5 ? std::string("The terminal input") : "File " + find(unit)->name,
               ": a line does not end within", static_cast<int>(LINE_RUN), " characters");
    if (unit != 5) {
      if (!stop_on_failure) return IO_ERR;
      STPIOERR(IO_ERR, unit);
    }
    // A refused answer is passed over to its end, so that no part of it is read as the next
    // answer; input that runs on even past this bound ends no line (a device) and stops the run.
    constexpr std::size_t PASS_RUN = 64 * LINE_RUN;
    for (std::size_t passed = length; c != '\n' && c != EOF; c = getc_unlocked(fp))
      if (++passed > PASS_RUN) STPIOERR(IO_ERR, unit);
    if (c == EOF && std::ferror(fp)) std::clearerr(fp);
    return IO_ERR;
  }
  if (length == 0 && c == EOF) {
    std::clearerr(fp);
    return IO_END;
  }
  // A CR that the cut left inside the kept part does not end the line.
  if (length == line.size() && !line.empty() && line.back() == '\r') line.pop_back();
  return IO_OK;
}
}  // namespace

int unit_read_line(int unit, std::string& line, std::size_t limit) { return read_line(unit, line, limit, true); }
int unit_try_read_line(int unit, std::string& line, std::size_t limit) { return read_line(unit, line, limit, false); }

namespace {
// A failed write of a sequential unit: kept on the unit, so that nothing written after it is
// taken for written.
int write_failed(int unit, Unit& u, int err) {
  if (u.werr == 0) u.werr = err != 0 ? err : EIO;
  return failed(unit, u.name, u.werr);
}

int write_text(int unit, std::string_view text, bool newline) {
  std::FILE* fp = nullptr;
  Unit* u = nullptr;
  if (unit == 6) {
    fp = stdout;
  } else {
    u = find(unit);
    if (!u || !u->fp) return IO_ERR;
    fp = u->fp;
    if (!u->writable) return failed(unit, u->name, EBADF);
    if (u->werr != 0) return failed(unit, u->name, u->werr);
    if (injected_failure()) return write_failed(unit, *u, errno);
    // A sequential write ends the file after the record written, as on a tape: an old,
    // longer file must not keep its tail. A device or a pipe has no tail to cut.
    if (!u->cut) {
      if (std::fflush(fp) != 0) return write_failed(unit, *u, errno);
      struct stat st;
      long at = std::ftell(fp);
      if (fstat(fileno(fp), &st) == 0 && S_ISREG(st.st_mode) && at >= 0 && ::ftruncate(fileno(fp), at) != 0)
        return write_failed(unit, *u, errno);
      u->cut = true;
    }
  }
  errno = 0;
  if ((!text.empty() && std::fwrite(text.data(), 1, text.size(), fp) != text.size()) ||
      (newline && std::fputc('\n', fp) == EOF) || (u && std::ferror(fp)))
    return u ? write_failed(unit, *u, errno) : IO_ERR;
  return IO_OK;
}
}  // namespace

int unit_write_line(int unit, std::string_view line) { return write_text(unit, line, true); }

int unit_write_list(int unit, std::string_view layout, const OutList& out) {
  // The records' room is kept from write to write; a write made while one is under way (a
  // failure's message) gets its own.
  static std::vector<std::string> kept;
  static bool busy = false;
  std::vector<std::string> own;
  std::vector<std::string>& recs = busy ? own : kept;
  const bool outer = !busy;
  busy = true;
  bool overflow = false;
  const std::size_t n = layout_records_into(layout, out, recs, overflow);
  int rc = IO_OK;
  for (std::size_t i = 0; i < n && rc == IO_OK; ++i) rc = unit_write_line(unit, recs[i]);
  if (outer) busy = false;
  return rc;
}
int unit_write_text(int unit, std::string_view text) { return write_text(unit, text, false); }

int unit_rewind(int unit) {
  Unit* u = find(unit);
  if (!u) return IO_ERR;
  if (u->fp) {
    // What was written must be whole before it is read back.
    if (u->werr == 0 && std::fflush(u->fp) != 0) write_failed(unit, *u, errno);
    std::rewind(u->fp);
    if (u->access != Access::Append) u->cut = false;
  }
  return u->werr != 0 ? failed(unit, u->name, u->werr) : IO_OK;
}

int unit_sync(int unit) {
  if (unit == 6) return std::fflush(stdout) == 0 ? IO_OK : IO_ERR;
  Unit* u = find(unit);
  if (!u) return IO_ERR;
  if (u->fp) {
    if (u->werr != 0) return failed(unit, u->name, u->werr);
    if (std::fflush(u->fp) != 0) return write_failed(unit, *u, errno);
    return ::fsync(fileno(u->fp)) == 0 ? IO_OK : write_failed(unit, *u, errno);
  }
  return ::fsync(u->fd) == 0 ? IO_OK : failed(unit, u->name, errno);
}

void unit_flush_stdout() { std::fflush(stdout); }

}  // namespace vorn
