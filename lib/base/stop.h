// How a program ends: every unit closed, the stop text on standard error, an exit status.
// Owns the list of closing hooks of layers that hold devices (plots, recordings).
// Never returns; a stop that ends a run because of an error exits with status 1.
#pragma once
#include <signal.h>

#include <functional>
#include <string_view>

namespace vorn {

// Normal end of a run: status 0.
[[noreturn]] void stop(std::string_view text = "");
// End of a run because of an error: status 1.
[[noreturn]] void stop_error(std::string_view text = "");
// Shared by both: closes every unit, writes "STOP <text> statement executed"
// to standard error when text is not empty, exits with status.
[[noreturn]] void stop_with(std::string_view text, int status);
// Fatal stop on an input/output error: one line naming the error number and unit on unit 6,
// then one naming the file and the system's reason when the unit knows them, then a stop
// without text (status 1).
[[noreturn]] void STPIOERR(int ierr, int iunit);
// Hooks run (last registered first) before the units are closed.
void on_stop(std::function<void()> hook);
// The same, told the exit status.
void on_stop_status(std::function<void(int status)> hook);
// Every signal sent from outside whose default action ends the program (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSTKFLT,
// SIGIO, SIGPWR and the real-time signals) runs this hook and then ends the program by the same
// signal. One that the program was started ignoring stays ignored: an ignored SIGXFSZ lets a
// write past the file size limit fail as an error. The hook runs inside a signal handler:
// async-signal-safe calls only. A stop in progress holds these signals off until the program
// has ended.
void on_interrupt(void (*hook)());
// Holds those signals off while it lives, so that a step on disk and the note of it that the
// hook reads are never parted by an interrupt; one that came meanwhile acts at the end.
class HoldInterrupts {
 public:
  HoldInterrupts();
  ~HoldInterrupts();
  HoldInterrupts(const HoldInterrupts&) = delete;
  HoldInterrupts& operator=(const HoldInterrupts&) = delete;

 private:
  sigset_t old_;
};

}  // namespace vorn
