// A fresh plotting run in a scratch working directory, with the terminal scripted and the
// screen path on giza's null device.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "lib/base/units.h"
#include "lib/plot/internal.h"
#include "lib/plot/plot.h"
#include "tests/support/terminal.h"

namespace vorn::test {

// The lines after the first `start` line that follows an `after` line (any line when empty),
// up to the next colour line or the page end.
inline std::vector<std::string> segment_after(const std::vector<std::string>& rec, const std::string& start,
                                              const std::string& after = "") {
  std::vector<std::string> seg;
  bool armed = after.empty(), in = false;
  for (const std::string& l : rec) {
    if (in && (l.find(" srgb") != std::string::npos || l == "showpage")) break;
    if (in) seg.push_back(l);
    if (armed && l == start) in = true;
    if (l == after) armed = true;
  }
  return seg;
}

// Points of a PostScript polyline: its move and its draws.
inline int polyline_points(const std::vector<std::string>& seg) {
  int n = 0;
  for (const std::string& l : seg)
    if (l.size() >= 2 && (l.compare(l.size() - 2, 2, " l") == 0 || l.compare(l.size() - 2, 2, " m") == 0)) ++n;
  return n;
}

// Texts shown by a PostScript recording, trailing blanks dropped; rotated ones marked "^".
inline std::vector<std::string> shown_texts(const std::vector<std::string>& rec) {
  std::vector<std::string> t;
  for (std::size_t i = 0; i < rec.size(); ++i) {
    const std::string& l = rec[i];
    if (l.size() < 4 || l[0] != '(' || l.compare(l.size() - 3, 3, ") s") != 0) continue;
    std::string text = l.substr(1, l.size() - 4);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    t.push_back((i >= 2 && rec[i - 2] == "gct" ? "^" : "") + text);
  }
  return t;
}

// A plotting run in a scratch directory: the working directory while it lasts (PLOTFL.TMP and
// the hardcopy files land there), giza's null device for the screen, a fresh plot state.
class PlotScratch {
 public:
  explicit PlotScratch(const std::string& path) {
    char buf[4096];
    old_dir_ = getcwd(buf, sizeof buf) ? buf : "/";
    if (chdir(path.c_str()) != 0) ADD_FAILURE() << "cannot enter " << path;
    setenv("VORN_PLOT_DEVICE", "/null", 1);
    plot_reset_run();
  }
  ~PlotScratch() {
    plot_reset_run();
    unsetenv("VORN_PLOT_DEVICE");
    if (chdir(old_dir_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << old_dir_;
  }
  PlotScratch(const PlotScratch&) = delete;
  PlotScratch& operator=(const PlotScratch&) = delete;

 private:
  std::string old_dir_;
};

class PlotRunTest : public Terminal {
 protected:
  void SetUp() override {
    Terminal::SetUp();
    scratch_ = std::make_unique<PlotScratch>(dir.path());
  }
  void TearDown() override {
    scratch_.reset();
    Terminal::TearDown();
  }
  // Set-up answered from a script: screen option, then the save and hardcopy answers.
  void setgraf(const std::string& script, const std::string& name = "VTEST") {
    type(script);
    SETGRAF(name);
  }
  // The lines recorded so far in the plot's scratch file, which has no name.
  std::vector<std::string> recording() {
    const int fd = unit_dup_fd(PLTCOM.RECUNIT);
    if (fd < 0) return {};
    const std::string text = read_file("/proc/self/fd/" + std::to_string(fd));
    close(fd);
    return lines(text);
  }
  // The recording from line `from` (1-based) on.
  std::vector<std::string> recording_from(std::size_t from) {
    std::vector<std::string> r = recording();
    return std::vector<std::string>(r.begin() + static_cast<long>(std::min(from - 1, r.size())), r.end());
  }

 private:
  std::unique_ptr<PlotScratch> scratch_;
};

}  // namespace vorn::test
