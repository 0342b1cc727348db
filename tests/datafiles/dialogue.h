// Helpers for the open dialogues: a screen checked for lines in order.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn::test {

// Every expected piece appears in the screen, each after the one before it.
inline ::testing::AssertionResult in_order(const std::string& screen, const std::vector<std::string>& pieces) {
  std::size_t at = 0;
  for (const std::string& p : pieces) {
    std::size_t f = screen.find(p, at);
    if (f == std::string::npos)
      return ::testing::AssertionFailure() << "missing, in order: [" << p << "]\nscreen:\n" << screen;
    at = f + p.size();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace vorn::test
