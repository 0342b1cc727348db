#include "stop.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "array1.h"
#include "os.h"
#include "units.h"

namespace vorn {
namespace {
std::vector<std::function<void(int)>>& hooks() {
  static std::vector<std::function<void(int)>> h;
  return h;
}

// Signals sent from outside whose default action ends the program at any moment: a quit key, an
// output whose reader went away, a limit of time or file size, a batch system's warning. The
// signals of a fault of the program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT,
// SIGSYS) are not among them: its state can no longer be trusted.
const int INTERRUPTS[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGPIPE,   SIGUSR1, SIGUSR2, SIGALRM,
                          SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSTKFLT, SIGIO,   SIGPWR};
void (*interrupt_hook)() = nullptr;

// The real-time signals too (the first ones below SIGRTMIN belong to the C library).
template <class F>
void each_interrupt(F f) {
  for (int sig : INTERRUPTS) f(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

sigset_t interrupt_set() {
  sigset_t set;
  sigemptyset(&set);
  each_interrupt([&](int sig) { sigaddset(&set, sig); });
  return set;
}

void on_signal(int sig) {
  if (interrupt_hook) interrupt_hook();
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}
}  // namespace

void on_stop(std::function<void()> hook) {
  hooks().push_back([h = std::move(hook)](int) { h(); });
}
void on_stop_status(std::function<void(int)> hook) { hooks().push_back(std::move(hook)); }

void on_interrupt(void (*hook)()) {
  interrupt_hook = hook;
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  // One interrupt at a time: a second one waits until the first has ended the program.
  sa.sa_mask = interrupt_set();
  each_interrupt([&](int sig) {
    // A signal ignored by whoever started the program (nohup, a background job) stays ignored:
    // the run was meant to go on through it. With SIGXFSZ ignored, a write beyond the file size
    // limit fails and is reported like a full disk.
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
    sigaction(sig, &sa, nullptr);
  });
}

HoldInterrupts::HoldInterrupts() {
  sigset_t set = interrupt_set();
  sigprocmask(SIG_BLOCK, &set, &old_);
}
HoldInterrupts::~HoldInterrupts() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

void stop_with(std::string_view text, int status) {
  // The end of the run is not cut short by an interrupt halfway through it.
  sigset_t set = interrupt_set();
  sigprocmask(SIG_BLOCK, &set, nullptr);
  // A hook that stops again must not run the hooks twice.
  std::vector<std::function<void(int)>> hs;
  hs.swap(hooks());
  for (auto it = hs.rbegin(); it != hs.rend(); ++it) (*it)(status);
  unit_close_all();
  std::fflush(stdout);
  if (!text.empty()) std::fprintf(stderr, "STOP %.*s statement executed\n", static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
  std::exit(status);
}

void stop(std::string_view text) { stop_with(text, 0); }
void stop_error(std::string_view text) { stop_with(text, 1); }

void STPIOERR(int ierr, int iunit) {
  unit_write(6, "(A,I4,A,I3)", " *** An input/output error occurred, error number", ierr, " on unit", iunit);
  std::string name;
  int err = 0;
  if (unit_last_failure(iunit, name, err)) {
    unit_write(6, "(4A)", " *** File ", name, ": ", os_reason(err));
  } else if (ierr == IO_END && !unit_name(iunit).empty()) {
    unit_write(6, "(3A)", " *** File ", unit_name(iunit), ": it ends before the record asked for");
  }
  stop_error();
}

void index_fault(long index, long lo, long hi) {
  std::fprintf(stderr, " *** Table index %ld outside %ld to %ld ***\n", index, lo, hi);
  stop_error("Table index out of range");
}

}  // namespace vorn
