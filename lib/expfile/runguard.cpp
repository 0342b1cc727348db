// The guard of a run on an experiment file: one run at a time (a lock file beside the
// experiment), and all or nothing (a run that fails or is interrupted puts its own backup back
// under the experiment's name in one rename).
// The state is kept in plain arrays and flags, because the interrupt handler reads it.
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "lib/base/os.h"
#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/expfile/expfile.h"
#include "lib/expfile/internal.h"
#include "lib/expfile/record.h"

namespace vorn {
namespace {

constexpr std::size_t PATHLEN = 4096;

constexpr int READERS = 4;
constexpr int LATER = 4;  // backups a run makes after its first (a converted file's, then the run's own)

struct Guard {
  OsLock lock[2];               // beside the name given, and beside a link's target
  OsLock read[READERS];         // shared, on experiments the run only reads
  // The experiment file itself, open from the start of the run and locked (and a rewrite's new
  // file before it takes the name): every read and write of the run goes through it, and a run
  // that got in past a removed lock file cannot take its lock.
  int held[2] = {-1, -1};
  int open_err = 0;             // why the file could not be opened at the start (it is missing)
  bool exclusive = false;
  char given[PATHLEN] = {};     // the experiment file's name as the run was given it
  char target[PATHLEN] = {};    // the file that name stood for at the start: the only one the run edits
  // The file the run last opened, made or put under the target's name; the undo touches the
  // target only while it is still that file, so it never undoes a file someone else put there.
  volatile sig_atomic_t known = 0;
  unsigned long long dev = 0, ino = 0;
  char backup[PATHLEN] = {};    // this run's backup
  unsigned long long backup_dev = 0, backup_ino = 0;
  char temp[PATHLEN] = {};      // a rewrite's new file while it exists
  unsigned long long temp_dev = 0, temp_ino = 0;
  char restored[PATHLEN] = {};  // the lines that say what the undo did
  char removed[PATHLEN] = {};
  char failed[PATHLEN] = {};
  char lost[PATHLEN] = {};      // the backup's name no longer holds it
  char replaced[PATHLEN] = {};
  char replaced_plain[PATHLEN] = {};  // the same, for a backup that is no longer under its name
  char later[LATER][PATHLEN] = {};
  unsigned long long later_dev[LATER] = {}, later_ino[LATER] = {};
  // replaced: the run has put a file of its own under the target's name (until then the target
  // is the file the run opened, as it was: a run keeps its changes until its end).
  volatile sig_atomic_t created = 0, armed = 0, temp_live = 0, nlater = 0, replaced_yet = 0;
  bool hooked = false;
};
Guard guard;

void copy_in(char* to, const std::string& from) {
  std::size_t n = std::min(from.size(), PATHLEN - 1);
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void say(const char* line) {
  std::size_t n = std::strlen(line);
  while (n > 0) {
    ssize_t w = ::write(1, line, n);
    if (w <= 0) break;
    line += w;
    n -= static_cast<std::size_t>(w);
  }
}

bool target_is_ours() {
  if (!guard.known) return true;
  struct stat st;
  if (::lstat(guard.target, &st) != 0) return errno == ENOENT;
  return st.st_dev == guard.dev && st.st_ino == guard.ino;
}

bool is_at(const char* path, unsigned long long dev, unsigned long long ino) {
  struct stat st;
  return ::lstat(path, &st) == 0 && st.st_dev == dev && st.st_ino == ino;
}

// The run's backup back under the target's name, only while its name still holds it; the run's
// own file, which then has the backup's name, goes. False when the backup is no longer there.
bool put_backup_back() {
  if (!is_at(guard.backup, guard.backup_dev, guard.backup_ino)) return false;
  if (::syscall(SYS_renameat2, AT_FDCWD, guard.backup, AT_FDCWD, guard.target, RENAME_EXCHANGE) == 0) {
    // Another file came out from under the backup's name: it goes back there.
    if (!is_at(guard.target, guard.backup_dev, guard.backup_ino)) {
      ::syscall(SYS_renameat2, AT_FDCWD, guard.backup, AT_FDCWD, guard.target, RENAME_EXCHANGE);
      return false;
    }
    if (is_at(guard.backup, guard.dev, guard.ino)) ::unlink(guard.backup);
    return true;
  }
  // A file system that cannot exchange names: the name is looked at just before the rename.
  return is_at(guard.backup, guard.backup_dev, guard.backup_ino) && ::rename(guard.backup, guard.target) == 0;
}

// Everything here is async-signal-safe: it also runs in the interrupt handler.
void undo_run() {
  // Only the run's own new file: another put under its name stays.
  struct stat st;
  if (guard.temp_live && ::lstat(guard.temp, &st) == 0 && st.st_dev == guard.temp_dev && st.st_ino == guard.temp_ino)
    ::unlink(guard.temp);
  guard.temp_live = 0;
  // Later backups hold states of this run only; another file put under such a name stays.
  for (int i = 0; i < guard.nlater; ++i)
    if (::lstat(guard.later[i], &st) == 0 && st.st_dev == guard.later_dev[i] && st.st_ino == guard.later_ino[i])
      ::unlink(guard.later[i]);
  guard.nlater = 0;
  if ((guard.created || guard.armed) && !target_is_ours()) {
    // A backup restored by hand is no longer under its name: the line does not send the user there.
    say(!guard.created && ::lstat(guard.backup, &st) != 0 ? guard.replaced_plain : guard.replaced);
  } else if (guard.created) {
    ::unlink(guard.target);
    if (guard.armed && is_at(guard.backup, guard.backup_dev, guard.backup_ino)) ::unlink(guard.backup);
    say(guard.removed);
  } else if (guard.armed && !guard.replaced_yet) {
    // The file under the name is still the one the run opened, as it was: only the backup's name
    // goes (while it still holds the backup).
    if (is_at(guard.backup, guard.backup_dev, guard.backup_ino)) ::unlink(guard.backup);
    say(guard.restored);
  } else if (guard.armed) {
    if (put_backup_back()) say(guard.restored);
    else say(::lstat(guard.backup, &st) == 0 ? guard.lost : guard.failed);
  }
  guard.created = 0;
  guard.armed = 0;
}

void release() {
  for (OsLock& l : guard.read) os_unlock(l);
  for (OsLock& l : guard.lock) os_unlock(l);
  for (int& fd : guard.held) {
    os_close(fd);
    fd = -1;
  }
}

// The file open on unit iunit, locked as the run's in slot.
void hold_unit(int iunit, int slot) {
  int fd = unit_dup_fd(iunit);
  if (fd >= 0 && os_lock_fd(fd) != 0) {
    os_close(fd);
    fd = -1;
  }
  os_close(guard.held[slot]);
  guard.held[slot] = fd;
}

void on_interrupted() {
  undo_run();
  release();
}

std::string strip_exp(const std::string& file) {
  return file.size() >= 4 && file.compare(file.size() - 4, 4, ".EXP") == 0 ? file.substr(0, file.size() - 4) : file;
}

bool in_run() { return guard.given[0] != '\0'; }

// The line of a run that finds experiment NAME held by another.
void say_in_use(const std::string& name) {
  unit_write(6, "(3A)", " *** Experiment ", name, " is in use by another program - try again later ***");
}

// The name in the directory it leads to: a directory on the way that is a link is followed.
std::string in_followed_dir(const std::string& file) {
  return os_followed_dir(file) + file.substr(os_dir_of(file).size());
}

// The file a name stands for: a link's target, else the name in the directory it leads to.
std::string followed(const std::string& file, int* err) {
  const std::string target = os_link_target(file, err);
  return target == file ? in_followed_dir(file) : target;
}

// The lock files of an experiment file: beside its name, and beside a link's target.
std::vector<std::string> lock_names(const std::string& file) {
  const std::string target = experiment_target(file), named = in_followed_dir(file);
  std::vector<std::string> locks = {strip_exp(named) + ".LCK"};
  if (target != named) locks.push_back(strip_exp(target) + ".LCK");
  return locks;
}

void know(const OsFileInfo& info) {
  HoldInterrupts hold;
  guard.dev = info.dev;
  guard.ino = info.ino;
  guard.known = 1;
}

// Whether file is also kept under another name: the experiment's, or one of its backups.
bool kept_elsewhere(const OsFileInfo& file, const OsFileInfo* exp, const std::string& base) {
  if (exp && file.same_file(*exp)) return true;
  OsFileInfo b;
  for (int k = 0; k <= 255; ++k)
    if (os_stat(backup_name(base, k), b, false) && b.same_file(file)) return true;
  return false;
}

// What a killed run's rewrite left under stem and a number. Its new file takes the number of the
// file it is to replace (exp, the experiment file now), or its own where it was made so; it holds
// nothing yet or the records of a rewrite, whole 82-byte records. The old file that
// the exchange of names put under that name has its own number, and is a backup too or a rewrite.
// Another user's file is never this user's run's.
bool is_leftover(const std::string& path, const std::string& stem, const OsFileInfo* exp, const std::string& base) {
  const std::string digits = path.substr(stem.size());
  if (digits.empty() || digits.size() > 20 || digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  OsFileInfo info;
  if (!os_stat(path, info, false) || !info.regular || info.uid != ::geteuid()) return false;
  const bool own = std::to_string(info.ino) == digits;
  const bool replacing = exp && !info.same_file(*exp) && info.dev == exp->dev && std::to_string(exp->ino) == digits;
  // A second name of the experiment or of a backup holds nothing of its own: the old file, also
  // where the new file had to take its own number (the exchange then leaves the old one under it),
  // and however many names a restore by hand (ln -f) has added.
  if (kept_elsewhere(info, exp, base)) return true;
  if (!own && !replacing) return false;
  if (info.links != 1) return false;
  if (info.size == 0) return true;
  if (info.size % KEYED_RECL != 0) return false;
  int u = 11;
  FNDUNIT(u);
  if (unit_open(u, path, FileStatus::Old, Access::Direct, KEYED_RECL) != IO_OK) return false;
  std::string first;
  const bool whole = unit_read_rec(u, 1, first) == IO_OK && first.size() == KEYED_RECL &&
                     first.compare(KEYED_LINE, 2, "\r\n") == 0;
  unit_close(u);
  return whole;
}

// Rewrites that a killed run left behind: no run holds them while the lock is ours. They lie
// beside the file the run edits, and beside the name given where that is a link to it (a backup
// restored by hand with ln -s, whose leftovers are second names of the file it leads to).
void remove_leftovers(const std::string& file, const std::string& target, const OsFileInfo* exp) {
  const std::string named = in_followed_dir(file);
  for (const std::string& beside : named == target ? std::vector<std::string>{target} : std::vector<std::string>{target, named}) {
    const std::string dir = os_dir_of(beside);
    const std::string stem = rewrite_stem(beside);
    const std::string prefix = stem.substr(dir.size());
    for (const std::string& n : os_list_dir(dir))
      if (n.size() > prefix.size() && n.compare(0, prefix.size(), prefix) == 0 &&
          is_leftover(dir + n, stem, exp, strip_exp(target)))
        os_remove(dir + n);
  }
}

// What stands under the name and holds no experiment is refused before anything is made for it
// (its lock file too): an empty file would be taken for one of layout version 0, and the open of
// a pipe could wait for ever. A directory fails to open, and is said to.
void refuse_no_experiment(const std::string& file, OsFileType type, long long size) {
  const std::string kind = type == OsFileType::Directory ? "" : os_type_words(type);
  if (!kind.empty()) {
    unit_write(6, "(5A)", " *** ERROR - File ", file, " is ", kind, ", not a regular file; it is left as it is ***");
    stop_error();
  }
  if (type == OsFileType::Regular && size == 0) {
    unit_write(6, "(3A)", " *** ERROR - File ", file, " is empty; it is left as it is ***");
    stop_error();
  }
}

// A second name of the file outside the run's own backups: the rewrite would part the names.
// A backup that is the file itself is the trace of a run killed between its two renames.
void refuse_linked(const std::string& file, const std::string& target, const OsFileInfo& info) {
  if (!info.regular || info.links <= 1) return;
  const std::string base = strip_exp(target);
  unsigned names = info.links;
  OsFileInfo b;
  for (int k = 0; k <= 255; ++k)
    if (os_stat(backup_name(base, k), b, false) && b.same_file(info)) --names;
  if (names <= 1) return;
  unit_write(6, "(5A)", " *** ERROR - File ", file, " has ", std::to_string(names),
             " hard links: a rewrite would split them into separate files; it is left unchanged ***");
  stop_error();
}

// In a directory with the sticky bit only the owner of a file or of the directory (or root) may
// rename the file: the rewrite could not put its new file in the old one's place.
void refuse_unreplaceable(const std::string& file, const std::string& target, const OsFileInfo& info) {
  const std::string dir = os_dir_of(target);
  OsFileInfo d;
  const unsigned me = ::geteuid();
  if (me == 0 || info.uid == me || !os_stat(dir.empty() ? "." : dir, d) || (d.mode & S_ISVTX) == 0 || d.uid == me)
    return;
  unit_write(6, "(3A)", " *** ERROR - File ", file,
             " belongs to another user, in a directory where only a file's owner may rename it (the sticky bit): a"
             " run cannot replace it; it is left unchanged ***");
  stop_error();
}

// The name given, resolved once (its link and those of directories on the way): a link that
// leads nowhere is said to be one.
std::string resolve(const std::string& file) {
  int err = 0;
  std::string target = followed(file, &err);
  if (!target.empty()) return target;
  if (err == ENOENT)
    unit_write(6, "(3A)", " *** ERROR - ", file, " is a link to a file that does not exist ***");
  else if (err == ELOOP)
    unit_write(6, "(3A)", " *** ERROR - ", file, " is a link that leads round in a loop ***");
  else
    unit_write(6, "(5A)", " *** ERROR - ", file, " is a link that cannot be followed: ", os_reason(err), " ***");
  stop_error();
}

}  // namespace

std::string experiment_base(const std::string& file) { return strip_exp(file); }

std::string rewrite_stem(const std::string& target) { return target + ".new-"; }

std::string experiment_target(const std::string& file) {
  // The run's own file is the one its name stood for at the start, wherever the name points now.
  if (in_run() && (file == guard.given || file == guard.target)) return guard.target;
  const std::string target = followed(file, nullptr);
  return target.empty() ? file : target;
}

std::string experiment_given_name(const std::string& file) {
  return in_run() && file == guard.target ? std::string(guard.given) : file;
}

void on_run_stop(int status) {
  if (status != 0) {
    std::fflush(stdout);
    undo_run();
  }
  release();
}

void run_lock(const std::string& name, const std::string& file, bool exclusive) {
  if (!guard.hooked) {
    guard.hooked = true;
    on_stop_status(on_run_stop);
    on_interrupt(on_interrupted);
  }
  const std::string target = resolve(file);
  refuse_no_experiment(file, os_file_type(target), os_file_size(target));
  copy_in(guard.target, target);
  copy_in(guard.given, file);
  guard.exclusive = exclusive;
  const std::vector<std::string> locks = lock_names(file);
  {
    HoldInterrupts hold;  // a lock file made is a lock file recorded, so the end removes it
    for (std::size_t i = 0; i < locks.size(); ++i) {
      int rc = os_lock(locks[i], exclusive, guard.lock[i], target);
      if (rc == EWOULDBLOCK) {
        say_in_use(name);
        stop_error();
      }
      if (rc == ENOTEMPTY && exclusive) {
        unit_write(6, "(5A)", " *** ERROR - Experiment ", name, " cannot be locked: ", locks[i],
                   " is not an empty file, as a run's lock file is; it is left as it is ***");
        stop_error();
      }
      // A reader may go on without a lock where it cannot make one; a writer could not rewrite.
      if (rc != 0 && exclusive) {
        unit_write(6, "(5A)", " *** ERROR - Experiment ", name, " cannot be locked: ", locks[i] + " - ", os_reason(rc));
        stop_error();
      }
    }
  }
  if (!exclusive) return;
  // The one open of the file by its name in the run: the checks and every read and write go
  // through it, whatever is put under the name meanwhile.
  const int fd = os_lock_existing(target);
  if (fd == -EWOULDBLOCK) {
    say_in_use(name);
    stop_error();
  }
  OsFileInfo info;
  if (fd >= 0 && !os_fstat(fd, info)) info.type = OsFileType::Missing;
  if (fd >= 0 && info.type != OsFileType::Regular) {
    os_close(fd);
    guard.open_err = info.type == OsFileType::Directory ? EISDIR : EIO;
    refuse_no_experiment(file, info.type, info.size);
    remove_leftovers(file, target, nullptr);
    return;
  }
  if (fd < 0) {
    guard.open_err = -fd;
    remove_leftovers(file, target, nullptr);
    return;
  }
  guard.held[0] = fd;
  refuse_no_experiment(file, info.type, info.size);
  remove_leftovers(file, target, &info);
  os_fstat(fd, info);  // a leftover that was a second name of it is gone
  refuse_linked(file, target, info);
  refuse_unreplaceable(file, target, info);
  know(info);
}

bool run_keeps_changes(const std::string& file) {
  return in_run() && guard.exclusive && (file == guard.given || file == guard.target);
}

void run_guard_stops() {
  if (guard.hooked) on_stop_status(on_run_stop);
}

bool run_open(const std::string& file, int& fd) {
  if (!in_run() || !guard.exclusive || (file != guard.given && file != guard.target)) return false;
  fd = guard.held[0] >= 0 ? ::fcntl(guard.held[0], F_DUPFD_CLOEXEC, 0) : -(guard.open_err != 0 ? guard.open_err : ENOENT);
  if (guard.held[0] >= 0 && fd < 0) fd = -errno;
  return true;
}

std::string run_lock_lost() {
  for (const OsLock& l : guard.lock)
    if (l.fd >= 0 && !os_holds(l.path, l)) return l.path;
  return std::string();
}

int run_lock_reading(const std::string& file) {
  if (!guard.hooked) return 0;  // not in a run
  const std::vector<std::string> locks = lock_names(file);
  for (const std::string& path : locks) {
    bool held = false;
    for (const OsLock& l : guard.lock) held = held || os_holds(path, l);
    for (const OsLock& l : guard.read) held = held || os_holds(path, l);
    if (held) continue;  // the run's own experiment, or one it reads already
    OsLock* free = nullptr;
    for (OsLock& l : guard.read)
      if (!free && l.fd < 0) free = &l;
    if (!free) return 0;  // read without a lock rather than not at all
    int rc = os_lock(path, false, *free, experiment_target(file));
    if (rc == EWOULDBLOCK) {
      say_in_use(strip_exp(file.substr(os_dir_of(file).size())));
      return rc;
    }
  }
  return 0;
}

void run_created(const std::string& file, int iunit) {
  const std::string name = experiment_given_name(file);  // as the user gave it
  copy_in(guard.target, file);
  copy_in(guard.removed, " *** " + name + " is removed: the run that created it did not end normally ***\n");
  copy_in(guard.replaced, " *** " + name + " was replaced during this run and is left as it is ***\n");
  if (OsFileInfo info; unit_file_info(iunit, info)) know(info);
  hold_unit(iunit, 0);
  guard.created = 1;
}

void run_backup_made(const std::string& backup, const std::string& target, const std::string& shown,
                     const OsFileInfo& made) {
  if (guard.armed) {  // the run's own backup is the first: the file as it was before the run
    if (guard.nlater < LATER) {
      copy_in(guard.later[guard.nlater], backup);
      guard.later_dev[guard.nlater] = made.dev;
      guard.later_ino[guard.nlater] = made.ino;
      guard.nlater = guard.nlater + 1;
    }
    return;
  }
  // The run's own file is shown by the name the user gave, not by where a link led.
  const std::string name = in_run() && target == guard.target ? std::string(guard.given) : shown;
  copy_in(guard.target, target);
  copy_in(guard.backup, backup);
  guard.backup_dev = made.dev;
  guard.backup_ino = made.ino;
  copy_in(guard.lost, " *** " + name + " could not be restored: " + backup +
                          " is no longer the file as it was before this run; " + name + " is left as it is ***\n");
  copy_in(guard.restored, " *** " + name + " is restored as it was before this run ***\n");
  copy_in(guard.failed, " *** " + name + " could not be restored: the file as it was before this run is " + backup +
                            " ***\n");
  if (!guard.created) {
    copy_in(guard.replaced, " *** " + name + " was replaced during this run and is left as it is; the file as it was" +
                                " before this run is " + backup + " ***\n");
    copy_in(guard.replaced_plain, " *** " + name + " was replaced during this run and is left as it is ***\n");
  }
  guard.armed = 1;
}

void run_replacing(int inew, const std::string& target) {
  if (in_run() && target == guard.target) hold_unit(inew, 1);
}

void run_replaced(const std::string& target, const OsFileInfo& info) {
  if (!in_run() || target != guard.target) return;
  know(info);
  guard.replaced_yet = 1;
  if (guard.held[1] >= 0) {
    os_close(guard.held[0]);
    guard.held[0] = guard.held[1];
    guard.held[1] = -1;
  }
}

void run_temp(const std::string& path, const OsFileInfo& made) {
  if (path.empty()) {
    guard.temp_live = 0;
    return;
  }
  copy_in(guard.temp, path);
  guard.temp_dev = made.dev;
  guard.temp_ino = made.ino;
  guard.temp_live = 1;
}

}  // namespace vorn
