/*
 * Runs test programs as child processes with pipes on their standard streams, feeds them input and
 * collects their output under a deadline. It also writes and reads fixed-width keyed record files,
 * makes temporary directories, and prepares programs to run as other users through setpriv. spawn
 * is shared by run, which drives one poll loop to the end, and by Process, which lets a test
 * interleave send, wait_for and signal before finish collects the result. Every status is the exit
 * code, or 128 plus the signal number when the child was killed, as a shell reports it. The
 * other-user setup is built once, on first use, and removed when the test program exits.
 */
#include "support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace vorn::test {

std::string bin(const std::string& name) { return std::string(VORN_TEST_BIN_DIR) + "/" + name; }

namespace {
// Starts binary in cwd with pipes on its standard input, output and error; the parent's ends
// are in[1], out[0] and err[0]. Returns the child's id, -1 when it could not start.
pid_t spawn(const std::string& binary, const std::vector<std::string>& args, const std::string& cwd,
            const std::map<std::string, std::string>& env, int in[2], int out[2], int err[2]) {
  // Any pipe failure returns -1 before anything is forked.
  if (pipe(in) || pipe(out) || pipe(err)) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    // As a program started from a shell: the parent ignores a closed pipe, the child must not.
    signal(SIGPIPE, SIG_DFL);
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(in[0]); close(in[1]); close(out[0]); close(out[1]); close(err[0]); close(err[1]);
    // A failed chdir or execv exits with 127, the code a shell gives when it cannot run a command,
    // so the parent sees an ordinary status.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    for (auto& [k, v] : env) {
      // An empty value removes the variable from the child instead of setting it to an empty
      // string.
      if (v.empty()) unsetenv(k.c_str());
      else setenv(k.c_str(), v.c_str(), 1);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    // _exit, not exit, so the forked copy runs none of the parent's atexit handlers and flushes
    // none of its copied stdio buffers.
    _exit(127);
  }
  // The parent must drop the child's ends; otherwise its reads would never see end of file after
  // the child exits.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // With SIGPIPE ignored, writing to a child that has gone fails with an error instead of killing
  // the test.
  signal(SIGPIPE, SIG_IGN);
  return pid;
}
}  // namespace

RunResult run(const std::string& binary, const std::vector<std::string>& args, const std::string& stdin_text,
              const std::string& cwd, const std::map<std::string, std::string>& env, int timeout_s) {
  RunResult r;
  int in[2], out[2], err[2];
  pid_t pid = spawn(binary, args, cwd, env, in, out, err);
  if (pid < 0) return r;
  std::size_t sent = 0;
  int infd = in[1];
  // With no input, standard input is closed at once, so the child reads end of file immediately.
  if (stdin_text.empty()) {
    close(infd);
    infd = -1;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  bool out_open = true, err_open = true;
  // Input and both outputs share one poll, so a child blocked on a full output pipe is drained
  // while its input is still being written.
  while (out_open || err_open) {
    pollfd p[3];
    int n = 0;
    int io = -1, oo = -1, eo = -1;
    if (out_open) { p[n] = {out[0], POLLIN, 0}; oo = n++; }
    if (err_open) { p[n] = {err[0], POLLIN, 0}; eo = n++; }
    if (infd >= 0) { p[n] = {infd, POLLOUT, 0}; io = n++; }
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    // On timeout the child is killed and what it printed so far is kept; its status then reads 128
    // + 9 = 137.
    if (left <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    if (poll(p, static_cast<nfds_t>(n), left) < 0) break;
    char buf[65536];
    // POLLHUP is read too, so the final read returns 0 and marks the stream closed.
    if (oo >= 0 && (p[oo].revents & (POLLIN | POLLHUP))) {
      ssize_t k = read(out[0], buf, sizeof buf);
      if (k <= 0) out_open = false; else r.out.append(buf, static_cast<std::size_t>(k));
    }
    if (eo >= 0 && (p[eo].revents & (POLLIN | POLLHUP))) {
      ssize_t k = read(err[0], buf, sizeof buf);
      if (k <= 0) err_open = false; else r.err.append(buf, static_cast<std::size_t>(k));
    }
    if (io >= 0 && (p[io].revents & (POLLOUT | POLLERR | POLLHUP))) {
      // Without POLLOUT the reader is gone; k = -1 then closes the input. A partial write only
      // advances sent.
      ssize_t k = (p[io].revents & POLLOUT) ? write(infd, stdin_text.data() + sent, stdin_text.size() - sent) : -1;
      if (k > 0) sent += static_cast<std::size_t>(k);
      if (k <= 0 || sent >= stdin_text.size()) {
        close(infd);
        infd = -1;
      }
    }
  }
  // Input can still be open when the loop ended by timeout or poll error.
  if (infd >= 0) close(infd);
  close(out[0]);
  close(err[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  // For example, exit(3) gives 3 and SIGKILL gives 137.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

// Runs body in a forked copy of this process with its standard input and output on pipes, and
// keeps reading until marker appears or the deadline passes. The child is then killed whether or
// not the marker came, so the caller checks r.out for it. Standard error is not redirected.
RunResult run_killed_at(const std::function<void()>& body, const std::string& stdin_text, const std::string& marker,
                        int timeout_s) {
  RunResult r;
  int in[2], out[2];
  if (pipe(in) || pipe(out)) return r;
  // Flushing before fork keeps output still buffered in the parent from being written a second
  // time by the child.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // As a program started from a shell: the parent ignores a closed pipe, the child must not.
    signal(SIGPIPE, SIG_DFL);
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]); close(in[1]); close(out[0]); close(out[1]);
    // Nothing buffered from the parent's earlier input may reach the child.
    if (!std::freopen("/dev/stdin", "r", stdin)) _exit(127);
    body();
    std::fflush(nullptr);
    // A body that returns before the kill leaves status 0.
    _exit(0);
  }
  close(in[0]);
  close(out[1]);
  signal(SIGPIPE, SIG_IGN);
  // The pipe holds the whole script; the child reads it as it asks.
  for (std::size_t sent = 0; sent < stdin_text.size();) {
    ssize_t k = write(in[1], stdin_text.data() + sent, stdin_text.size() - sent);
    if (k <= 0) break;
    sent += static_cast<std::size_t>(k);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  // Text read along with the marker, after it, is kept as well.
  while (r.out.find(marker) == std::string::npos) {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    if (left <= 0) break;
    pollfd p = {out[0], POLLIN, 0};
    if (poll(&p, 1, left) <= 0) break;
    char buf[65536];
    ssize_t k = read(out[0], buf, sizeof buf);
    if (k <= 0) break;
    r.out.append(buf, static_cast<std::size_t>(k));
  }
  kill(pid, SIGKILL);
  int st = 0;
  waitpid(pid, &st, 0);
  close(in[1]);
  close(out[0]);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

// When spawn fails, only pid_ is set here.
Process::Process(const std::string& binary, const std::vector<std::string>& args, const std::string& cwd,
                 const std::map<std::string, std::string>& env) {
  int in[2], out[2], err[2];
  pid_ = spawn(binary, args, cwd, env, in, out, err);
  if (pid_ < 0) return;
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
}

// A child whose result was never collected is killed and reaped through finish, and that result is
// discarded.
Process::~Process() {
  if (!done_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    finish(10);
  }
}

// Blocks until the whole text is written or a write fails, for example after the child closed its
// input.
void Process::send(const std::string& text) {
  std::size_t sent = 0;
  while (in_ >= 0 && sent < text.size()) {
    ssize_t k = write(in_, text.data() + sent, text.size() - sent);
    if (k <= 0) break;
    sent += static_cast<std::size_t>(k);
  }
}

// One poll round with at most one read per stream. It returns false once both streams are closed;
// a timeout or poll error still returns true.
bool Process::pump(int timeout_ms) {
  pollfd p[2];
  int n = 0, oo = -1, eo = -1;
  if (out_ >= 0) { p[n] = {out_, POLLIN, 0}; oo = n++; }
  if (err_ >= 0) { p[n] = {err_, POLLIN, 0}; eo = n++; }
  if (n == 0) return false;
  if (poll(p, static_cast<nfds_t>(n), timeout_ms) <= 0) return true;
  char buf[65536];
  if (oo >= 0 && (p[oo].revents & (POLLIN | POLLHUP))) {
    ssize_t k = read(out_, buf, sizeof buf);
    if (k <= 0) { close(out_); out_ = -1; } else result_.out.append(buf, static_cast<std::size_t>(k));
  }
  if (eo >= 0 && (p[eo].revents & (POLLIN | POLLHUP))) {
    ssize_t k = read(err_, buf, sizeof buf);
    if (k <= 0) { close(err_); err_ = -1; } else result_.err.append(buf, static_cast<std::size_t>(k));
  }
  return out_ >= 0 || err_ >= 0;
}

// Polls in 100 ms rounds; the deadline is checked before each round, so it can be passed by up to
// one round. When both streams close, the final output alone decides.
bool Process::wait_for(const std::string& text, int timeout_s) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  while (result_.out.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!pump(100)) return result_.out.find(text) != std::string::npos;
  }
  return true;
}

// Does nothing after finish, because the id has then been reaped.
void Process::signal(int sig) {
  if (pid_ > 0 && !done_) kill(pid_, sig);
}

// The child keeps SIGPIPE at its default, so once this end is closed, its next write to standard
// output ends it. pump then watches only standard error.
void Process::close_output() {
  if (out_ >= 0) close(out_);
  out_ = -1;
}

// Closing input first lets a child that reads to end of file stop. Past the deadline it kills the
// child and extends the deadline by 10 s, so the kill is not repeated each round. A second call
// returns the stored result.
RunResult Process::finish(int timeout_s) {
  if (done_) return result_;
  if (in_ >= 0) {
    close(in_);
    in_ = -1;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  while (pump(100)) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      deadline += std::chrono::seconds(10);
    }
  }
  int st = 0;
  if (pid_ > 0) waitpid(pid_, &st, 0);
  result_.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  done_ = true;
  return result_;
}

// mkdtemp replaces the XXXXXX in place, so it needs a writable buffer. path_ stays empty on
// failure, and the destructor then removes nothing.
TempDir::TempDir() {
  std::string t = (std::filesystem::temp_directory_path() / "vorntestXXXXXX").string();
  std::vector<char> b(t.begin(), t.end());
  b.push_back('\0');
  if (mkdtemp(b.data())) path_ = b.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

// Cuts or pads the key to 12 characters. For example, "TITLE" becomes "TITLE" plus 7 spaces, then
// the value.
std::string rec(const std::string& key, const std::string& value) {
  std::string k = key.substr(0, std::min<std::size_t>(12, key.size()));
  k.resize(12, ' ');
  return k + value;
}

// Each line is cut or padded to 80 characters and ended with CR LF, giving 82-byte records.
std::string keyed_text(const std::vector<std::string>& lines) {
  std::string data;
  for (const auto& l : lines) {
    std::string rec = l.substr(0, std::min<std::size_t>(80, l.size()));
    rec.resize(80, ' ');
    data += rec + "\r\n";
  }
  return data;
}

void write_keyed(const std::string& path, const std::vector<std::string>& lines) {
  write_file(path, keyed_text(lines));
}

// A trailing partial record is reported by the size check and is not returned.
std::vector<std::string> read_keyed(const std::string& path) {
  std::string data = read_file(path);
  std::vector<std::string> recs;
  EXPECT_EQ(data.size() % 82, 0u) << path << " is not made of 82-byte records";
  for (std::size_t at = 0; at + 82 <= data.size(); at += 82) {
    EXPECT_EQ(data.substr(at + 80, 2), "\r\n") << path << " record " << at / 82 + 1;
    recs.push_back(data.substr(at, 80));
  }
  return recs;
}

// The first 12 characters must equal key exactly, so callers pass the key padded to 12. The first
// match wins, and its value loses trailing spaces.
std::string keyed_value(const std::vector<std::string>& recs, const std::string& key) {
  for (const auto& r : recs)
    if (r.compare(0, 12, key) == 0) {
      std::string v = r.substr(12);
      while (!v.empty() && v.back() == ' ') v.pop_back();
      return v;
    }
  return "<missing>";
}

// A file that cannot be opened reads as an empty string.
std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Splits on LF only, so a CR stays at the end of its line. "a\n\nb\n" gives "a", "" and "b": a
// final newline adds no empty line.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> r;
  std::string cur;
  for (char c : text) {
    if (c == '\n') {
      r.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) r.push_back(cur);
  return r;
}

// Turns every digit into '9', so outputs that differ only in numbers compare equal.
std::string mask_digits(std::string s) {
  for (char& c : s)
    if (c >= '0' && c <= '9') c = '9';
  return s;
}

namespace {

const char SETPRIV[] = "/usr/bin/setpriv";
constexpr unsigned PROBE_USER = 47999;  // no one's: stands for every other user

// A directory every user may enter, holding bin/ and data/atmdata.dat; removed at the end.
struct Shared {
  std::string dir, why;
  // why stays empty only when every step below succeeds; otherwise it holds the first reason.
  Shared() {
    if (geteuid() != 0) {
      why = "needs root, to run programs as other users";
      return;
    }
    if (!exists(SETPRIV)) {
      why = std::string("needs ") + SETPRIV;
      return;
    }
    std::string t = (std::filesystem::temp_directory_path() / "vornusersXXXXXX").string();
    if (!mkdtemp(t.data())) {
      why = "no directory can be made in " + std::filesystem::temp_directory_path().string();
      return;
    }
    dir = t;
    std::error_code ec;
    std::filesystem::create_directories(dir + "/data", ec);
    std::filesystem::create_directories(dir + "/bin", ec);
    // mkdtemp makes the directory 0700; 0755 lets other users enter it.
    for (const std::string& d : {dir, dir + "/data", dir + "/bin"}) chmod(d.c_str(), 0755);
    if (!place(std::string(VORN_TEST_SOURCE_DIR) + "/data/atmdata.dat", dir + "/data/atmdata.dat", 0644)) {
      why = "the atom data cannot be copied to " + dir;
      return;
    }
    // As another user: the directory and the atom data must be reached, not only exist.
    RunResult r = run(SETPRIV, {"--reuid=" + std::to_string(PROBE_USER), "--regid=" + std::to_string(PROBE_USER),
                                "--clear-groups", "/bin/sh", "-c", "test -x \"$0/bin\" && test -r \"$0/data/atmdata.dat\"",
                                dir},
                      "");
    if (r.status != 0)
      why = "other users cannot reach " + dir + " (a directory on its way is private; set TMPDIR to one they can enter)";
  }
  ~Shared() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
  // A second name when others may use the file as it is, else a copy they may use, with the
  // file's modification time (the programs' date).
  static bool place(const std::string& from, const std::string& to, mode_t mode) {
    std::error_code ec;
    // An existing target is kept, so repeated as_user calls reuse it.
    if (exists(to)) return true;
    struct stat st;
    if (stat(from.c_str(), &st) != 0) return false;
    // The low three bits are what other users may do. A hard link shares the source's mode, so it
    // is used only when the source already grants them what mode asks. With 0644, a 0640 source is
    // copied instead.
    if ((st.st_mode & mode & 07) == (mode & 07)) {
      std::filesystem::create_hard_link(from, to, ec);
      if (!ec) return true;
    }
    ec.clear();
    std::filesystem::copy_file(from, to, ec);
    if (ec) return false;
    // The copy keeps the source's modification time.
    std::filesystem::last_write_time(to, std::filesystem::last_write_time(from, ec), ec);
    return chmod(to.c_str(), mode) == 0;
  }
};

// Built on first call; every later call sees the same directory and reason.
Shared& shared() {
  static Shared s;
  return s;
}

}  // namespace

std::string other_users_unavailable() { return shared().why; }

// Builds setpriv arguments that run name with uid as both user and group id. An empty groups
// clears the supplementary groups. The program is copied into the shared bin/ only when the setup
// is ready, but the path is returned either way.
std::vector<std::string> as_user(unsigned uid, const std::string& groups, const std::string& name,
                                 const std::vector<std::string>& args) {
  const std::string program = shared().dir + "/bin/" + name;
  if (shared().why.empty() && !Shared::place(bin(name), program, 0755)) ADD_FAILURE() << name << " cannot be copied to " << program;
  std::vector<std::string> a = {"--reuid=" + std::to_string(uid), "--regid=" + std::to_string(uid),
                                groups.empty() ? "--clear-groups" : "--groups=" + groups, program};
  a.insert(a.end(), args.begin(), args.end());
  return a;
}

// VORN points the program at the shared directory holding data/atmdata.dat.
std::map<std::string, std::string> other_user_env() { return {{"VORN", shared().dir}}; }

// The shell sets a file size limit of blocks 512-byte units (none when blocks is 0 or less). It
// ignores SIGXFSZ, so a write past the limit fails instead of killing the program, then replaces
// itself by binary, so the status is the program's own.
RunResult run_size_limited(int blocks, const std::string& binary, const std::vector<std::string>& args,
                           const std::string& stdin_text, const std::string& cwd,
                           const std::map<std::string, std::string>& env) {
  const std::string limit = blocks > 0 ? "ulimit -f " + std::to_string(blocks) + "; " : "";
  std::vector<std::string> sh = {"-c", "trap '' XFSZ; " + limit + "exec \"$0\" \"$@\"", binary};
  sh.insert(sh.end(), args.begin(), args.end());
  return run("/bin/sh", sh, stdin_text, cwd, env);
}

// last_buffer steps from first_page in 4096-byte strides to the last stride start below two_pages,
// and limit is the largest multiple of 512 below two_pages. For example, 1000 and 9000 give 5096
// and 8704, so 17 blocks; 0 when the limit would not pass last_buffer.
int blocks_cutting_the_end(long long first_page, long long two_pages) {
  const long long last_buffer = first_page + (two_pages - 1 - first_page) / 4096 * 4096;
  const long long limit = (two_pages - 1) / 512 * 512;
  return limit > last_buffer ? static_cast<int>(limit / 512) : 0;
}

}  // namespace vorn::test
