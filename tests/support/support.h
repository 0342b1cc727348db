// Test support: run a built program with arguments and standard input in a directory,
// write and read keyed files (82-byte CR LF records) from readable text, scratch directories.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vorn::test {

struct RunResult {
  std::string out, err;
  int status = -1;  // exit status; 128 + signal when killed
};

// Path of a program built into <build>/bin.
std::string bin(const std::string& name);
// Run binary with args, feeding stdin_text; cwd "" keeps the current directory.
// env entries are set (an empty value unsets the variable). Killed after timeout_s seconds.
RunResult run(const std::string& binary, const std::vector<std::string>& args, const std::string& stdin_text,
              const std::string& cwd = "", const std::map<std::string, std::string>& env = {},
              int timeout_s = 60);
// The same under a file size limit of the given 512-byte blocks (none for 0), with SIGXFSZ
// ignored, so that a write past the limit fails with its reason instead of killing the run.
RunResult run_size_limited(int blocks, const std::string& binary, const std::vector<std::string>& args,
                           const std::string& stdin_text, const std::string& cwd,
                           const std::map<std::string, std::string>& env = {});
// A limit (in blocks) that leaves room for a first plot page and for all of the second but what
// the program's buffer (4096 bytes, filled from the end of the first page on) holds at the end of
// the second, sent to the file only as that page ends; 0 when no block boundary lies there.
int blocks_cutting_the_end(long long first_page, long long two_pages);

// Run BODY in a child process whose standard input is a pipe fed with stdin_text and kept open,
// and kill it (SIGKILL) once its standard output shows MARKER (or after timeout_s seconds), as a
// run that dies in the middle of a dialogue. The child's standard output is returned.
RunResult run_killed_at(const std::function<void()>& body, const std::string& stdin_text, const std::string& marker,
                        int timeout_s = 30);

// A program left running with a pipe on its standard input, for tests that act on it while it
// waits at a prompt (type more, send a signal) or that run two programs at once.
class Process {
 public:
  Process(const std::string& binary, const std::vector<std::string>& args, const std::string& cwd,
          const std::map<std::string, std::string>& env = {});
  ~Process();  // a program still running is killed
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  void send(const std::string& text);
  // Reads its output until the output holds text; false after timeout_s seconds or at its end.
  bool wait_for(const std::string& text, int timeout_s = 30);
  void signal(int sig);
  // Closes the reading end of its standard output, as a reader of its output that went away.
  void close_output();
  // Closes its standard input, reads the rest of its output and waits for its end.
  RunResult finish(int timeout_s = 60);
  int pid() const { return pid_; }
  const std::string& out() const { return result_.out; }

 private:
  bool pump(int timeout_ms);  // false once both outputs are closed
  int pid_ = -1, in_ = -1, out_ = -1, err_ = -1;
  RunResult result_;
  bool done_ = false;
};

// A fresh directory removed (with its files) when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// One keyed record as text: KEY padded (or cut) to 12 characters, then VALUE.
std::string rec(const std::string& key, const std::string& value = "");
// Each text line (key in columns 1-12, value after) becomes an 80-character record + CR LF.
void write_keyed(const std::string& path, const std::vector<std::string>& lines);
// The bytes write_keyed writes for those lines.
std::string keyed_text(const std::vector<std::string>& lines);
// The records of a keyed file as 80-character lines; fails the test when a record is not
// 82 bytes ending in CR LF.
std::vector<std::string> read_keyed(const std::string& path);
// Value (columns 13-80, trailing blanks dropped) of the first record with that 12-character key;
// "<missing>" when absent.
std::string keyed_value(const std::vector<std::string>& recs, const std::string& key);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);
bool exists(const std::string& path);
// Whether OUT holds TEXT anywhere.
bool has(const std::string& out, const std::string& text);
// The names in a directory, sorted.
std::vector<std::string> files_in(const std::string& dir);
std::vector<std::string> lines(const std::string& text);
// Replace digits with '9' inside the given columns of a line (dates).
std::string mask_digits(std::string s);

// ---- programs run as other users (root and setpriv) ----
// Why programs cannot be run as other users here; "" when they can. Those users may not reach
// the build tree (a clone inside a private directory such as /root), so what they run, the
// programs and the atom data, is put once in a place that every user can reach.
std::string other_users_unavailable();
// The arguments of /usr/bin/setpriv that run program NAME from that place as user uid (primary
// group the same number), with the supplementary groups given ("" for none).
std::vector<std::string> as_user(unsigned uid, const std::string& groups, const std::string& name,
                                 const std::vector<std::string>& args);
// The environment of such runs: VORN names that place, for the atom data.
std::map<std::string, std::string> other_user_env();

}  // namespace vorn::test
