#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <gtest/gtest.h>

#include "lib/base/array1.h"
#include "lib/base/os.h"
#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "tests/support/support.h"

namespace vorn {
namespace {

TEST(Text, ColumnsPaddingAndKeys) {
  EXPECT_EQ(cols("HST  1 CHANS", 7, 12), " CHANS");
  EXPECT_EQ(cols("ABC", 2, 5), "BC  ");
  std::string f = fit("abc", 5);
  EXPECT_EQ(f, "abc  ");
  put(f, 4, "XYZ");
  EXPECT_EQ(f, "abcXY");
  assign(f, "toolongtext");
  EXPECT_EQ(f, "toolo");
  EXPECT_EQ(text_compare("CRS1", "CRS1    "), 0);
  EXPECT_LT(text_compare("ZZZZZZZZZZZZ", "~~~~~~~~~~~~"), 0);
  EXPECT_LT(text_compare("A", "\xC0"), 0);  // unsigned bytes
  EXPECT_GT(text_compare("AB", "A"), 0);
  EXPECT_EQ(upper("fe+3"), "FE+3");
  EXPECT_EQ(len_trim_nul(std::string("ab \0 ", 5)), 2);
}

TEST(Array1, OneBasedAndChecked) {
  Array1<int> a(3, 7);
  a[1] = 1;
  a[3] = 3;
  EXPECT_EQ(a[1] + a[2] + a[3], 11);
  EXPECT_EXIT(a[4] = 0, ::testing::ExitedWithCode(1), "outside 1 to 3");
}

TEST(Units, DirectRecordsAndSequentialText) {
  test::TempDir d;
  std::string p = d.file("K.EXP");
  ASSERT_EQ(unit_open(11, p, FileStatus::New, Access::Direct, 82), IO_OK);
  EXPECT_NE(unit_open(11, p, FileStatus::Unknown, Access::Direct, 82), IO_OK);  // unit in use
  ASSERT_EQ(unit_write_rec(11, 2, "second\r\n"), IO_OK);
  ASSERT_EQ(unit_write_rec(11, 1, std::string(80, 'x') + "\r\n"), IO_OK);
  std::string r;
  EXPECT_EQ(unit_read_rec(11, 2, r), IO_OK);
  EXPECT_EQ(r.size(), 82u);
  EXPECT_EQ(r.substr(0, 8), "second\r\n");
  EXPECT_EQ(unit_read_rec(11, 3, r), IO_END);
  EXPECT_EQ(unit_nrec(11), 2);
  EXPECT_EQ(unit_name(11), p);
  unit_close(11);
  EXPECT_EQ(test::read_file(p).size(), 164u);
  EXPECT_NE(unit_open(12, p, FileStatus::New, Access::Direct, 82), IO_OK);
  EXPECT_NE(unit_open(12, d.file("none"), FileStatus::Old, Access::Sequential), IO_OK);

  std::string t = d.file("t.txt");
  test::write_file(t, "one\r\ntwo\nlast");
  ASSERT_EQ(unit_open(13, t, FileStatus::Old, Access::Sequential), IO_OK);
  std::vector<std::string> got;
  while (unit_read_line(13, r) == IO_OK) got.push_back(r);
  EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "last"}));
  unit_close(13, CloseStatus::Delete);
  EXPECT_FALSE(os_file_exists(t));

  ASSERT_EQ(unit_open(14, d.file("w.txt"), FileStatus::Unknown, Access::Sequential), IO_OK);
  unit_write(14, "(A,I3)", "n=", 5);
  unit_write(14, "(2I3)", 1, 2, 3);
  unit_close(14);
  EXPECT_EQ(test::read_file(d.file("w.txt")), "n=  5\n  1  2\n  3\n");
  ASSERT_EQ(unit_open(14, d.file("w.txt"), FileStatus::Old, Access::Sequential), IO_OK);
  std::string n2(2, ' ');
  int v = 0, a = 0, b = 0;
  EXPECT_EQ(unit_read(14, "(A2,I3/2I3)", n2, v, a, b), IO_OK);
  EXPECT_EQ(n2 + std::to_string(v) + std::to_string(a) + std::to_string(b), "n=512");
  EXPECT_EQ(unit_read(14, "(I3)", v), IO_OK);
  EXPECT_EQ(unit_read(14, "(I3)", v), IO_END);
  unit_close(14);
}

TEST(Units, SequentialWriteEndsTheFileAndNewIsExclusive) {
  test::TempDir d;
  std::string p = d.file("old.txt");
  test::write_file(p, "a much longer old file\nwith a tail\n");
  ASSERT_EQ(unit_open(17, p, FileStatus::Unknown, Access::Sequential), IO_OK);
  unit_write_line(17, "new");
  unit_close(17);
  EXPECT_EQ(test::read_file(p), "new\n");
  // read one line, then write: the file ends after the written line
  test::write_file(p, "one\ntwo\nthree\n");
  ASSERT_EQ(unit_open(17, p, FileStatus::Old, Access::Sequential), IO_OK);
  std::string r;
  unit_read_line(17, r);
  unit_write_line(17, "TWO");
  unit_close(17);
  EXPECT_EQ(test::read_file(p), "one\nTWO\n");
  ASSERT_EQ(unit_open(17, p, FileStatus::Unknown, Access::Append), IO_OK);
  unit_write_line(17, "end");
  unit_close(17);
  EXPECT_EQ(test::read_file(p), "one\nTWO\nend\n");
  ASSERT_EQ(symlink(d.file("target").c_str(), d.file("link").c_str()), 0);
  EXPECT_NE(unit_open(18, d.file("link"), FileStatus::New, Access::Sequential), IO_OK);
  EXPECT_FALSE(os_file_exists(d.file("target")));
}

// A scratch file has no name while it is open, so not even a program killed with it open
// leaves it behind; it reads back what was written.
TEST(Units, ScratchIsPrivateAndRemoved) {
  ASSERT_EQ(unit_open(15, "", FileStatus::Scratch, Access::Direct, 82), IO_OK);
  std::string name = unit_name(15);
  EXPECT_FALSE(os_file_exists(name));
  ASSERT_EQ(unit_write_rec(15, 2, "second"), IO_OK);
  std::string rec;
  ASSERT_EQ(unit_read_rec(15, 2, rec), IO_OK);
  EXPECT_EQ(rec.substr(0, 6), "second");
  unit_close(15);
  EXPECT_FALSE(os_file_exists(name));
}

TEST(Units, InjectedWriteFailure) {
  test::TempDir d;
  ASSERT_EQ(unit_open(16, d.file("f"), FileStatus::New, Access::Direct, 82), IO_OK);
  units_fail_write_after(2);
  EXPECT_EQ(unit_write_rec(16, 1, "a"), IO_OK);
  EXPECT_EQ(unit_write_rec(16, 2, "b"), IO_ERR);
  EXPECT_EQ(unit_write_rec(16, 2, "b"), IO_OK);
  unit_close(16);
}

// An input file is never created and never written.
TEST(Units, InputFilesAreOnlyRead) {
  test::TempDir d;
  const std::string p = d.file("input.dat"), none = d.file("none.dat");
  EXPECT_NE(unit_open_input(21, none, Access::Sequential), IO_OK);
  EXPECT_NE(unit_open(21, none, FileStatus::Old, Access::Direct, 82), IO_OK);
  EXPECT_FALSE(os_file_exists(none));
  test::write_file(p, std::string(80, 'x') + "\r\n");
  ASSERT_EQ(unit_open_input(21, p, Access::Direct, 82), IO_OK);
  EXPECT_FALSE(unit_writable(21));
  EXPECT_EQ(unit_write_rec(21, 1, "changed"), IO_ERR);
  unit_close(21);
  ASSERT_EQ(unit_open_input(21, p, Access::Sequential), IO_OK);
  EXPECT_EQ(unit_write_line(21, "changed"), IO_ERR);
  unit_close(21);
  EXPECT_EQ(test::read_file(p), std::string(80, 'x') + "\r\n");
}

// A failed read is not the end of the file. A record read reports it, so that its caller can
// name the record; a line read stops the run with the file's name and the system's reason.
TEST(Units, ReadErrorsAreNotTheEndOfTheFile) {
  // The memory at address 0 is never mapped: reading it fails as a bad disk block does.
  const std::string mem = "/proc/self/mem";
  ASSERT_EQ(unit_open_input(22, mem, Access::Direct, 82), IO_OK);
  std::string r, name;
  int err = 0;
  EXPECT_EQ(unit_read_rec(22, 1, r), IO_ERR);
  ASSERT_TRUE(unit_last_failure(22, name, err));
  EXPECT_EQ(name, mem);
  EXPECT_EQ(err, EIO);
  unit_close(22);
  ASSERT_EQ(unit_open_input(22, mem, Access::Sequential), IO_OK);
  EXPECT_EXIT(
      {
        dup2(2, 1);
        unit_read_line(22, r);
      },
      ::testing::ExitedWithCode(1), "error number   1 on unit 22\n \\*\\*\\* File /proc/self/mem: Input/output error\n");
  unit_close(22);

  test::TempDir d;
  test::write_file(d.file("t.txt"), "one\ntwo\nthree\n");
  ASSERT_EQ(unit_open_input(22, d.file("t.txt"), Access::Sequential), IO_OK);
  EXPECT_EXIT(
      {
        dup2(2, 1);
        units_fail_read_after(2);
        while (unit_read_line(22, r) == IO_OK) {
        }
      },
      ::testing::ExitedWithCode(1), "File .*/t.txt: Input/output error\n");
  unit_close(22);
}

// A write that fails on a full disk is not lost in a buffer: the close reports it with the
// file's name and the system's reason, and so does every write after it. A device that takes
// every line (no tail to cut) is written as a file is.
TEST(Units, AFailedWriteIsReportedAtTheClose) {
  test::TempDir d;
  const std::string full = d.file("full.txt");
  ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
  const struct {
    const char* name;
    std::string path;
    int rc, err;
  } cases[] = {{"full disk", full, IO_ERR, ENOSPC}, {"a device", "/dev/null", IO_OK, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(unit_open(23, c.path, FileStatus::Unknown, Access::Sequential), IO_OK);
    for (int i = 0; i < 3; ++i) unit_write_line(23, "a short line");
    EXPECT_EQ(unit_close(23), c.rc);
    std::string name;
    int err = 0;
    EXPECT_EQ(unit_last_failure(23, name, err), c.rc != IO_OK);
    if (c.rc == IO_OK) continue;
    EXPECT_EQ(name, c.path);
    EXPECT_EQ(err, c.err) << os_reason(err);
  }
  // A line written after the failure is not taken for written: the stream lost the lines before.
  ASSERT_EQ(unit_open(23, full, FileStatus::Unknown, Access::Sequential), IO_OK);
  std::string big(8192, 'x');
  EXPECT_EQ(unit_write_line(23, big), IO_ERR);
  EXPECT_EQ(unit_write_line(23, "short"), IO_ERR);
  EXPECT_EQ(unit_sync(23), IO_ERR);
  EXPECT_EQ(unit_close(23), IO_ERR);
}

// A line is kept up to its reader's limit and the rest of it passed over; a CR that ends it
// goes even when it stands past the limit. A "line" that never ends (a device) is refused
// after a bounded read, naming the file.
TEST(Units, LinesAreReadOnlyUpToTheirLimit) {
  test::TempDir d;
  const std::string p = d.file("long.txt");
  test::write_file(p, std::string(300, 'a') + "\r\nshort\r\nbbbb\r\ncc\r");
  ASSERT_EQ(unit_open_input(24, p, Access::Sequential), IO_OK);
  std::string line;
  const struct {
    std::size_t limit;
    std::string want;
  } reads[] = {{LINE_LIMIT, std::string(255, 'a')}, {LINE_LIMIT, "short"}, {4, "bbbb"}, {2, "cc"}};
  for (const auto& r : reads) {
    ASSERT_EQ(unit_read_line(24, line, r.limit), IO_OK);
    EXPECT_EQ(line, r.want);
  }
  EXPECT_EQ(unit_read_line(24, line), IO_END);
  unit_close(24);
  EXPECT_EXIT(
      {
        dup2(2, 1);
        alarm(5);  // reading an endless line would go on until this
        unit_open_input(24, "/dev/zero", Access::Sequential);
        unit_read_line(24, line);
      },
      ::testing::ExitedWithCode(1),
      "File /dev/zero: a line does not end within 65536 characters\n \\*\\*\\* An input/output error occurred, "
      "error number   1 on unit 24\n");
}

TEST(Os, EnvironmentRenameAndSize) {
  setenv("VornTestVar", "x1", 1);
  EXPECT_EQ(os_getenv("VORNTESTVAR").value_or(""), "x1");
  EXPECT_FALSE(os_getenv("VORN_NOT_SET_ANYWHERE").has_value());
  test::TempDir d;
  test::write_file(d.file("a"), "12345");
  test::write_file(d.file("b"), "b");
  EXPECT_EQ(os_file_size(d.file("a")), 5);
  EXPECT_EQ(os_file_size(d.file("none")), -1);
  EXPECT_NE(os_rename(d.file("a"), d.file("b"), true), 0);
  EXPECT_EQ(test::read_file(d.file("b")), "b");
  EXPECT_EQ(os_rename(d.file("a"), d.file("c"), true), 0);
  EXPECT_EQ(os_file_size(d.file("c")), 5);
  EXPECT_GT(os_program_mtime(), 0);
}

TEST(Stop, ClosesUnitsWritesTextAndStatus) {
  test::TempDir d;
  std::string p = d.file("rec.txt");
  EXPECT_EXIT(
      {
        unit_open(40, p, FileStatus::Unknown, Access::Sequential);
        unit_write_line(40, "kept");
        stop("Halt in TEST");
      },
      ::testing::ExitedWithCode(0), "^STOP Halt in TEST statement executed\n$");
  EXPECT_EQ(test::read_file(p), "kept\n");
  EXPECT_EXIT(stop_error("bad"), ::testing::ExitedWithCode(1), "STOP bad statement executed");
  EXPECT_EXIT(stop(), ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace vorn
