// The files a run holds: a delete removes only the file the unit opened; an output written over
// an old file never goes into one held or into what is no regular file, and never waits.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "lib/base/os.h"
#include "lib/base/units.h"
#include "tests/support/support.h"

namespace vorn {
namespace {

// A file put under the name after the unit opened its own is not the unit's to remove.
TEST(HeldFiles, DeleteRemovesOnlyTheFileItOpened) {
  test::TempDir d;
  const std::string p = d.file("scratch.txt");
  ASSERT_EQ(unit_open(21, p, FileStatus::New, Access::Sequential), IO_OK);
  ASSERT_EQ(std::rename(p.c_str(), d.file("moved.txt").c_str()), 0);
  test::write_file(p, "another's\n");
  unit_close(21, CloseStatus::Delete);
  EXPECT_EQ(test::read_file(p), "another's\n");

  ASSERT_EQ(unit_open(21, d.file("own.txt"), FileStatus::New, Access::Sequential), IO_OK);
  unit_close(21, CloseStatus::Delete);
  EXPECT_FALSE(test::exists(d.file("own.txt")));
}

// Each name given to an output that replaces or appends: the file held under another name
// (a hard link, a symbolic link), a pipe with no reader and a directory are refused at once,
// with the reason kept; the file held is as it was.
TEST(HeldFiles, OutputsRefuseHeldFilesAndWhatIsNoRegularFile) {
  test::TempDir d;
  const std::string held = d.file("input.dat");
  test::write_file(held, "read by the run\n");
  ASSERT_EQ(unit_open_input(22, held, Access::Sequential), IO_OK);
  unit_close(22);  // an input stays held for the run
  ASSERT_EQ(link(held.c_str(), d.file("hard").c_str()), 0);
  ASSERT_EQ(symlink("input.dat", d.file("soft").c_str()), 0);
  ASSERT_EQ(mkfifo(d.file("fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(d.file("dir").c_str(), 0700), 0);
  const struct {
    const char* name;
    int err;
    const char* what;
  } cases[] = {{"input.dat", ETXTBSY, "a file this run reads"},
               {"hard", ETXTBSY, "a file this run reads"},
               {"soft", ETXTBSY, "a file this run reads"},
               {"fifo", ESPIPE, "a pipe (FIFO)"},
               {"dir", EISDIR, "a directory"}};
  for (const auto& c : cases) {
    for (const Access access : {Access::Sequential, Access::Append}) {
      SCOPED_TRACE(std::string(c.name) + (access == Access::Append ? ", append" : ""));
      const std::string p = d.file(c.name);
      EXPECT_EQ(held_as(p), c.what);
      EXPECT_EQ(unit_open(23, p, FileStatus::Unknown, access), IO_ERR);
      std::string name;
      int err = 0;
      EXPECT_TRUE(unit_last_failure(23, name, err));
      EXPECT_EQ(err, c.err);
      EXPECT_EQ(unit_open_output(23, p), IO_ERR);
      EXPECT_FALSE(unit_is_open(23));
    }
  }
  EXPECT_EQ(test::read_file(held), "read by the run\n");
  // An output made here is held while it is open, then free again.
  const std::string out = d.file("out.txt");
  ASSERT_EQ(unit_open_output(24, out), IO_OK);
  EXPECT_EQ(held_as(out), "a file this run writes");
  unit_close(24);
  EXPECT_EQ(held_as(out), "");
  EXPECT_EQ(unit_open(24, out, FileStatus::Unknown, Access::Sequential), IO_OK);
  unit_close(24);
  // Let go, so that no later test's file that takes its inode number is taken for it.
  OsFileInfo id;
  ASSERT_TRUE(os_stat(held, id));
  files_release(id);
  EXPECT_EQ(held_as(held), "");
}

// The hard copy's open: a file another process holds locked is neither opened nor cut; one
// free is emptied only once locked; exclusive never opens an existing file.
TEST(HeldFiles, LockedOutputIsNeverCut) {
  test::TempDir d;
  const std::string p = d.file("COPY.PS");
  test::write_file(p, "another run's pages\n");
  const int other = ::open(p.c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  ASSERT_EQ(os_lock_fd(other), 0);  // a descriptor of its own: as another process's lock
  EXPECT_EQ(unit_open_output(25, p), IO_ERR);
  std::string name;
  int err = 0;
  unit_last_failure(25, name, err);
  EXPECT_EQ(err, EWOULDBLOCK);
  EXPECT_EQ(test::read_file(p), "another run's pages\n");
  ::close(other);
  EXPECT_EQ(unit_open_output(25, p, true), IO_ERR);
  ASSERT_EQ(unit_open_output(25, p), IO_OK);
  EXPECT_EQ(test::read_file(p), "");
  unit_write_line(25, "mine");
  unit_close(25);
  EXPECT_EQ(test::read_file(p), "mine\n");
}

// Scratch files go where TMPDIR says and never have a name there.
TEST(HeldFiles, ScratchFilesGoWhereTmpdirSays) {
  test::TempDir d;
  setenv("TMPDIR", d.path().c_str(), 1);
  const int rc = unit_open(26, "", FileStatus::Scratch, Access::Sequential);
  unsetenv("TMPDIR");
  ASSERT_EQ(rc, IO_OK);
  EXPECT_EQ(unit_write_line(26, "x"), IO_OK);
  OsFileInfo dir, file;
  const int fd = unit_dup_fd(26);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(os_stat(d.path(), dir) && os_fstat(fd, file));
  ::close(fd);
  EXPECT_EQ(file.dev, dir.dev);
  EXPECT_EQ(file.size, 2);
  EXPECT_TRUE(test::files_in(d.path()).empty());
  unit_close(26, CloseStatus::Delete);
}

}  // namespace
}  // namespace vorn
