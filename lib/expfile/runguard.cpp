// The guard of a run on an experiment file: one run at a time (a lock file beside the
// experiment), and all or nothing (a run that fails or is interrupted puts its own backup back
// under the experiment's name in one rename).
// The state is kept in plain arrays and flags, because the interrupt handler reads it.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "lib/base/os.h"
#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/expfile/internal.h"

namespace vorn {
namespace {

constexpr std::size_t PATHLEN = 4096;

constexpr int READERS = 4;
constexpr int LATER = 4;  // backups a run makes after its first (a converted file's, then the run's own)

struct Guard {
  OsLock lock[2];               // beside the name given, and beside a link's target
  OsLock read[READERS];         // shared, on experiments the run only reads
  char target[PATHLEN] = {};    // the file the experiment's name stands for
  char backup[PATHLEN] = {};    // this run's backup
  char temp[PATHLEN] = {};      // a rewrite's new file while it exists
  char restored[PATHLEN] = {};  // the lines that say what the undo did
  char removed[PATHLEN] = {};
  char failed[PATHLEN] = {};
  char later[LATER][PATHLEN] = {};
  volatile sig_atomic_t created = 0, armed = 0, temp_live = 0, nlater = 0;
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

// Everything here is async-signal-safe: it also runs in the interrupt handler.
void undo_run() {
  if (guard.temp_live) ::unlink(guard.temp);
  guard.temp_live = 0;
  // Later backups hold states of this run only.
  for (int i = 0; i < guard.nlater; ++i) ::unlink(guard.later[i]);
  guard.nlater = 0;
  if (guard.created) {
    ::unlink(guard.target);
    if (guard.armed) ::unlink(guard.backup);
    say(guard.removed);
  } else if (guard.armed) {
    const bool back = ::rename(guard.backup, guard.target) == 0;
    // Before the rewrite's rename the backup and the file are one file under two names, and a
    // rename between them changes nothing: the backup's name must go as well.
    if (back) ::unlink(guard.backup);
    say(back ? guard.restored : guard.failed);
  }
  guard.created = 0;
  guard.armed = 0;
}

void release() {
  for (OsLock& l : guard.read) os_unlock(l);
  for (OsLock& l : guard.lock) os_unlock(l);
}

void on_interrupted() {
  undo_run();
  release();
}

std::string strip_exp(const std::string& file) {
  return file.size() >= 4 && file.compare(file.size() - 4, 4, ".EXP") == 0 ? file.substr(0, file.size() - 4) : file;
}

// The lock files of an experiment file: beside its name, and beside a link's target.
std::vector<std::string> lock_names(const std::string& file) {
  const std::string target = experiment_target(file);
  std::vector<std::string> locks = {strip_exp(file) + ".LCK"};
  if (target != file) locks.push_back(strip_exp(target) + ".LCK");
  return locks;
}

// Rewrites that a killed run left behind: no run holds them while the lock is ours.
void remove_leftovers(const std::string& base) {
  const std::string dir = os_dir_of(base);
  const std::string stem = base.substr(dir.size()) + ".NEW";
  for (const std::string& n : os_list_dir(dir))
    if (n == stem || (n.size() == stem.size() + 7 && n.compare(0, stem.size() + 1, stem + ".") == 0))
      os_remove(dir + n);
}

}  // namespace

std::string experiment_base(const std::string& file) { return strip_exp(file); }

std::string experiment_target(const std::string& file) {
  const std::string target = os_link_target(file);
  return target.empty() ? file : target;
}

void run_lock(const std::string& name, const std::string& file, bool exclusive) {
  if (!guard.hooked) {
    guard.hooked = true;
    on_stop_status([](int status) {
      if (status != 0) {
        std::fflush(stdout);
        undo_run();
      }
      release();
    });
    on_interrupt(on_interrupted);
  }
  const std::vector<std::string> locks = lock_names(file);
  HoldInterrupts hold;  // a lock file made is a lock file recorded, so the end removes it
  for (std::size_t i = 0; i < locks.size(); ++i) {
    int rc = os_lock(locks[i], exclusive, guard.lock[i]);
    if (rc == EWOULDBLOCK) {
      unit_write(6, "(3A)", " *** Experiment ", name, " is in use by another program - try again later ***");
      stop_error();
    }
    // A reader may go on without a lock where it cannot make one; a writer could not rewrite.
    if (rc != 0 && exclusive) {
      unit_write(6, "(5A)", " *** ERROR - Experiment ", name, " cannot be locked: ", locks[i] + " - ", os_reason(rc));
      stop_error();
    }
  }
  if (exclusive) remove_leftovers(strip_exp(experiment_target(file)));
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
    int rc = os_lock(path, false, *free);
    if (rc == EWOULDBLOCK) {
      unit_write(6, "(3A)", " *** Experiment ", strip_exp(file.substr(os_dir_of(file).size())),
                 " is in use by another program - try again later ***");
      return rc;
    }
  }
  return 0;
}

void run_created(const std::string& file) {
  copy_in(guard.target, file);
  copy_in(guard.removed, " *** " + file + " is removed: the run that created it did not end normally ***\n");
  guard.created = 1;
}

void run_backup_made(const std::string& backup, const std::string& target, const std::string& shown) {
  if (guard.armed) {  // the run's own backup is the first: the file as it was before the run
    if (guard.nlater < LATER) {
      copy_in(guard.later[guard.nlater], backup);
      guard.nlater = guard.nlater + 1;
    }
    return;
  }
  copy_in(guard.target, target);
  copy_in(guard.backup, backup);
  copy_in(guard.restored, " *** " + shown + " is restored as it was before this run ***\n");
  copy_in(guard.failed, " *** " + shown + " could not be restored: the file as it was before this run is " + backup +
                            " ***\n");
  guard.armed = 1;
}

void run_temp(const std::string& path) {
  if (path.empty()) {
    guard.temp_live = 0;
    return;
  }
  copy_in(guard.temp, path);
  guard.temp_live = 1;
}

}  // namespace vorn
