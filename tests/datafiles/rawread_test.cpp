// A raw file is read whole or not at all: a text file whose length fits a record form is read as
// lines, and a read error anywhere stops the run instead of passing for the end of a line or of
// the file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/datafiles/rawfile.h"
#include "tests/support/support.h"

namespace vorn {
namespace {

using test::has;

constexpr int NPTS = 12;
// Point i of the bank lies at 1000 + 5 i with intensity 10 + i.
std::vector<std::string> bank_lines() {
  std::vector<std::string> l = {"Read whole", "BANK 1 12 12 CONS 1000 5 0 0 FXY"};
  for (int i = 0; i < NPTS; ++i) l.push_back(std::to_string(1000 + 5 * i) + " " + std::to_string(10 + i) + ".0");
  return l;
}

// Lines ended by `end`, with a comment line after the bank making the length a multiple of
// `multiple` (and of no other record length when `only`).
std::string text_of_length(const std::vector<std::string>& lines, const std::string& end, int multiple) {
  std::string out;
  for (const std::string& l : lines) out += l + end;
  std::string pad = "#";
  while ((out.size() + pad.size() + end.size()) % multiple != 0 ||
         (multiple == 80 && (out.size() + pad.size() + end.size()) % 82 == 0))
    pad += '-';
  return out + pad + end;
}

// Opens the file and reads its bank; an empty text when every point is as written.
std::string read_back(const std::string& path) {
  int unit = 20, ierr = -1;
  OPNDAF(unit, path, ierr);
  std::vector<float> x(NPTS + 1), y(NPTS + 1), var(NPTS + 1);
  std::string title(66, ' ');
  int nchan = 0;
  if (ierr == 0) RDRAWHST(unit, 1, "PXC ", title, nchan, x, y, 1, var, ierr);
  unit_close_all();
  if (ierr != 0 || nchan != NPTS) return "ierr " + std::to_string(ierr) + ", " + std::to_string(nchan) + " points";
  std::string wrong;
  for (int i = 0; i < NPTS; ++i)
    if (x[i] != 1000.0f + 5 * i || y[i] != 10.0f + i) wrong += " point " + std::to_string(i + 1);
  return wrong;
}

TEST(RawRead, TextOfARecordLengthIsReadAsLines) {
  std::vector<std::string> crlf = bank_lines();
  for (std::string& l : crlf) l = fit(l, 80);
  crlf[0].pop_back();  // one line a byte short, a later one a byte long
  crlf[5] += ' ';
  const struct {
    const char* what;
    std::string data;
  } cases[] = {
      {"line feeds only, a multiple of 82 bytes", text_of_length(bank_lines(), "\n", 82)},
      {"CR LF lines of 81 and 83 bytes", text_of_length(crlf, "\r\n", 82)},
      {"line feeds only, a multiple of 80 bytes", text_of_length(bank_lines(), "\n", 80)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir d;
    test::write_file(d.file("raw.gsa"), c.data);
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_back(d.file("raw.gsa")), "");
    const std::string screen = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(has(screen, " File is apparently sequential access format\n")) << screen;
  }
}

// The n-th read fails, for every n up to the first that the reading no longer reaches: each
// run stops with the reason and names the record (a line of a text file), also for the reads
// that check the records or copy them as the file is opened; none reads a bank with other points.
TEST(RawRead, AReadErrorAnywhereStopsTheRun) {
  std::string rec82, rec80;
  for (const std::string& l : bank_lines()) {
    rec82 += fit(l, 80) + "\r\n";
    rec80 += fit(l, 80);
  }
  const struct {
    const char* what;
    std::string data;
  } forms[] = {{"82-byte records", rec82}, {"80-byte records", rec80}, {"text", text_of_length(bank_lines(), "\n", 83)}};
  for (const auto& f : forms) {
    SCOPED_TRACE(f.what);
    test::TempDir d;
    test::write_file(d.file("raw.gsa"), f.data);
    int stopped = 0;
    for (int n = 1;; ++n) {
      ASSERT_LT(n, 200);
      test::RunResult r = test::run_killed_at(
          [&] {
            units_fail_read_after(n);
            const std::string wrong = read_back(d.file("raw.gsa"));
            unit_write_line(6, wrong);
            if (!wrong.empty()) _exit(3);
          },
          "", "\x01");
      if (r.status == 0) break;
      ++stopped;
      ASSERT_EQ(r.status, 1) << "read " << n << ": " << r.out;
      EXPECT_TRUE(has(r.out, ": Input/output error\n")) << "read " << n << ": " << r.out;
      EXPECT_TRUE(has(r.out, " The record requested was ")) << "read " << n << ": " << r.out;
    }
    EXPECT_GE(stopped, NPTS / 2);
  }
}

}  // namespace
}  // namespace vorn
