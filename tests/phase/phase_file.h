// Fixture for the phase editors: a terminal with a typed script and an experiment file written
// from readable records, opened on a unit as the editors reach it.
#pragma once
#include <string>
#include <vector>

#include "editors/phase/spacegroup.h"
#include "lib/base/units.h"
#include "lib/expfile/expfile.h"
#include "tests/support/terminal.h"

namespace vorn::test {

class PhaseFile : public Terminal {
 protected:
  static constexpr int IEXP = 21;

  void TearDown() override {
    close();
    Terminal::TearDown();
  }
  // Records as "KEY.........value"; the file is opened on IEXP.
  void open(const std::vector<std::string>& records) {
    write_keyed(path(), records);
    ASSERT_EQ(unit_open(IEXP, path(), FileStatus::Old, Access::Direct, 82), IO_OK);
    open_ = true;
  }
  void close() {
    if (!open_) return;
    CLOSEISAM(IEXP, "KEEP");
    unit_close(IEXP);
    open_ = false;
  }
  // The value of a record (trailing blanks dropped) after the file is closed.
  std::string value(const std::string& key) {
    close();
    return keyed_value(read_keyed(path()), key);
  }
  // The space group of the phase, straight from the interpreter.
  static void load(const std::string& symbol) {
    SymWork w;
    INTSGSYM(symbol, SYMCOM, 0, 0, w);
  }
  std::string path() const { return dir.file("TEST.EXP"); }

 private:
  bool open_ = false;
};

// True when a screen line is the line, or ends with it right after a prompt's ">" (answers
// from a script are not echoed, so what follows a prompt joins its line).
inline bool has_line(const std::vector<std::string>& screen, const std::string& line) {
  for (const std::string& l : screen) {
    if (l == line) return true;
    const std::size_t n = line.size();
    if (l.size() > n && l.compare(l.size() - n, n, line) == 0 && l[l.size() - n - 1] == '>') return true;
  }
  return false;
}

inline std::string screen_text(const std::vector<std::string>& screen) {
  std::string t;
  for (const std::string& l : screen) t += l + "\n";
  return t;
}

// How often part occurs in text.
inline int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace vorn::test
