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

struct Guard {
  OsLock lock[2];               // beside the name given, and beside a link's target
  char target[PATHLEN] = {};    // the file the experiment's name stands for
  char backup[PATHLEN] = {};    // this run's backup
  char temp[PATHLEN] = {};      // a rewrite's new file while it exists
  char restored[PATHLEN] = {};  // the lines that say what the undo did
  char removed[PATHLEN] = {};
  char failed[PATHLEN] = {};
  volatile sig_atomic_t created = 0, armed = 0, temp_live = 0;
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
  if (guard.created) {
    ::unlink(guard.target);
    if (guard.armed) ::unlink(guard.backup);
    say(guard.removed);
  } else if (guard.armed) {
    say(::rename(guard.backup, guard.target) == 0 ? guard.restored : guard.failed);
  }
  guard.created = 0;
  guard.armed = 0;
}

void release() {
  for (OsLock& l : guard.lock) os_unlock(l);
}

void on_interrupted() {
  undo_run();
  release();
}

std::string strip_exp(const std::string& file) {
  return file.size() >= 4 && file.compare(file.size() - 4, 4, ".EXP") == 0 ? file.substr(0, file.size() - 4) : file;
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
  const std::string target = os_link_target(file);
  std::vector<std::string> locks = {strip_exp(file) + ".LCK"};
  if (!target.empty() && target != file) locks.push_back(strip_exp(target) + ".LCK");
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
  if (exclusive) remove_leftovers(strip_exp(target.empty() ? file : target));
}

void run_created(const std::string& file) {
  copy_in(guard.target, file);
  copy_in(guard.removed, " *** " + file + " is removed: the run that created it did not end normally ***\n");
  guard.created = 1;
}

void run_backup_made(const std::string& backup, const std::string& target, const std::string& shown) {
  if (guard.armed) return;  // the run's own backup is the first: the file as it was before the run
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
