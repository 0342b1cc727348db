// A fresh plotting run in a scratch working directory, with the terminal scripted and the
// screen path on giza's null device.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lib/base/units.h"
#include "lib/plot/internal.h"
#include "lib/plot/plot.h"
#include "tests/dialog/terminal.h"

namespace vorn::test {

class PlotRunTest : public Terminal {
 protected:
  void SetUp() override {
    Terminal::SetUp();
    char buf[4096];
    old_dir_ = getcwd(buf, sizeof buf) ? buf : "/";
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    setenv("VORN_PLOT_DEVICE", "/null", 1);
    plot_reset_run();
  }
  void TearDown() override {
    plot_reset_run();
    unsetenv("VORN_PLOT_DEVICE");
    if (chdir(old_dir_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << old_dir_;
    Terminal::TearDown();
  }
  // Set-up answered from a script: screen option, then the save and hardcopy answers.
  void setgraf(const std::string& script, const std::string& name = "VTEST") {
    type(script);
    SETGRAF(name);
  }
  // The lines recorded so far in PLOTFL.TMP.
  std::vector<std::string> recording() {
    unit_sync(PLTCOM.RECUNIT);
    return lines(read_file("PLOTFL.TMP"));
  }
  // The recording from line `from` (1-based) on.
  std::vector<std::string> recording_from(std::size_t from) {
    std::vector<std::string> r = recording();
    return std::vector<std::string>(r.begin() + static_cast<long>(std::min(from - 1, r.size())), r.end());
  }

 private:
  std::string old_dir_;
};

}  // namespace vorn::test
