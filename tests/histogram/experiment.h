// An experiment file written from readable keyed lines and opened as the editors open it, and
// the screen output of a piece of code run in this process.
#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/base/units.h"
#include "lib/datafiles/binning.h"
#include "lib/expfile/expfile.h"
#include "tests/support/support.h"

namespace vorn::test {

class OpenExperiment {
 public:
  static constexpr int UNIT = 11;
  explicit OpenExperiment(const std::vector<std::string>& lines) {
    write_keyed(path(), lines);
    EXPECT_EQ(unit_open(UNIT, path(), FileStatus::Old, Access::Direct, 82), IO_OK);
  }
  ~OpenExperiment() { CLOSEISAM(UNIT, "KEEP"); }
  OpenExperiment(const OpenExperiment&) = delete;
  OpenExperiment& operator=(const OpenExperiment&) = delete;
  std::string path() const { return dir.file("TEST.EXP"); }
  std::vector<std::string> records() const { return read_keyed(path()); }
  std::string value(const std::string& key) const { return keyed_value(records(), key); }

  TempDir dir;
};

template <class F>
std::string screen_of(F f) {
  ::testing::internal::CaptureStdout();
  f();
  unit_flush_stdout();
  return ::testing::internal::GetCapturedStdout();
}

// The bank binning of a 2-theta scan from START to START + (NCHAN - 1) STEP, in centidegrees.
inline void constant_binning(float start, float step, int nchan) {
  Array1<float> coef(4, 0.0f);
  coef[1] = start;
  coef[2] = step;
  int ierr = 0;
  SETBIN("CONS", coef, nchan, ierr);
  ASSERT_EQ(ierr, 0);
}

}  // namespace vorn::test
