// In-process terminal for dialogue tests: standard input from a script, standard output captured.
#pragma once
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "lib/dialog/dialog.h"
#include "tests/support/support.h"

namespace vorn::test {

class Terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    INPCOM = InpCom{};
    ::testing::internal::CaptureStdout();
    capturing_ = true;
  }
  // Failure messages written while the screen was captured are shown on standard error.
  void TearDown() override {
    if (!capturing_) return;
    std::string rest = screen();
    if (HasFailure()) std::fprintf(stderr, "%s\n", rest.c_str());
  }
  // The script typed at the terminal from now on.
  void type(const std::string& script) {
    write_file(dir.file("stdin.txt"), script);
    ASSERT_NE(std::freopen(dir.file("stdin.txt").c_str(), "r", stdin), nullptr);
  }
  // Everything written to the screen since the test began.
  std::string screen() {
    std::fflush(stdout);
    capturing_ = false;
    return ::testing::internal::GetCapturedStdout();
  }
  // The screen since the last look, capturing on afterwards.
  std::string take_screen() {
    std::string s = screen();
    ::testing::internal::CaptureStdout();
    capturing_ = true;
    return s;
  }
  TempDir dir;

 private:
  bool capturing_ = false;
};

}  // namespace vorn::test
