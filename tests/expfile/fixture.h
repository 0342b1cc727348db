// A keyed file from readable lines, opened on a unit for the test and closed with its index slot.
#pragma once
#include <unistd.h>

#include <string>
#include <vector>

#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/expfile/expfile.h"
#include "tests/support/support.h"

namespace vorn::test {

class KeyedFile {
 public:
  explicit KeyedFile(const std::vector<std::string>& lines, const std::string& name = "ABC.EXP", int u = 20)
      : unit(u), path_(dir_.file(name)) {
    write_keyed(path_, lines);
    unit_open(unit, path_, FileStatus::Old, Access::Direct, 82);
  }
  ~KeyedFile() {
    CLOSEISAM(unit, "KEEP");
    unit_close(unit);
  }
  std::vector<std::string> records() const { return read_keyed(path_); }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return dir_.file(name); }
  int unit;

 private:
  TempDir dir_;
  std::string path_;
};

// A stop of the program in a death test, its standard output sent to the standard error the
// test matches.
#define EXPECT_STOP(statement, status, regex)          \
  EXPECT_EXIT(                                         \
      {                                                \
        dup2(2, 1);                                    \
        statement;                                     \
      },                                               \
      ::testing::ExitedWithCode(status), regex)

}  // namespace vorn::test
