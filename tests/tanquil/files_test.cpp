// The files TANQUIL reads: the text table never replaces one of them, however it is named; the
// scratch copy of a raw file of another form is made where TMPDIR says and a failure of its own
// is named as such; a name that is no regular file is said to be what it is, and asked again.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/support.h"
#include "tests/tanquil/fixtures.h"

namespace vorn {
namespace {

using test::has;

const char* const NAME_Q = " Enter file name for text output of current bank data >";
const char* const RAW_Q = " Enter raw histogram input file name (<?>,$,QUIT)\n   >";
const char* const INST_Q = " Enter POWDER instrument parameter file name (<?>,$,QUIT)\n   >";

// text.raw, a raw file of text lines (read from a scratch copy) with one bank of N points, and
// the instrument file it names, tof.prm.
void write_text_raw(const test::TempDir& dir, int n) {
  std::string text;
  for (const std::string& line : test::raw_file("TOF pattern", "tof.prm", {test::fxy_bank(1, n, 1000, 1, 500)}))
    text += line + "\n";
  test::write_file(dir.file("text.raw"), text);
  test::write_keyed(dir.file("tof.prm"), test::TOF_INST);
}

// Each name of a file the run reads: the raw file's own, a hard link to it, a symbolic link to
// the instrument file. Given at the question QUESTION that the commands before lead to, it is
// refused and asked again; the answers after follow old.txt, another existing file, which is
// replaced, as always, by a file that begins with FIRST (and has LINES lines, when not 0).
void expect_read_files_kept(const std::string& before, const std::string& question, const std::string& after,
                            const std::string& first, std::size_t lines = 0) {
  const struct {
    const char* what;
    std::string answer, said;
  } cases[] = {
      {"the raw file's own name", "tof.raw", "the raw data file"},
      {"a hard link to the raw file", "hard.raw", "the raw data file"},
      {"a symbolic link to the instrument file", "link.prm", "the instrument parameter file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::write_kinds(dir);
    ASSERT_EQ(link(dir.file("tof.raw").c_str(), dir.file("hard.raw").c_str()), 0);
    ASSERT_EQ(symlink("tof.prm", dir.file("link.prm").c_str()), 0);
    test::write_file(dir.file("old.txt"), "an older table\n");
    const std::string raw = test::read_file(dir.file("tof.raw")), inst = test::read_file(dir.file("tof.prm"));
    test::RunResult r = test::run_tanquil(dir, "tof.raw", "1\n" + before + c.answer + "\nold.txt\n" + after + "X\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, question + " *** The file " + c.answer + " is " + c.said +
                               " - it is not overwritten; another name is needed ***\n" + question))
        << r.out;
    EXPECT_EQ(test::read_file(dir.file("tof.raw")), raw);
    EXPECT_EQ(test::read_file(dir.file("tof.prm")), inst);
    const std::string written = test::read_file(dir.file("old.txt"));
    EXPECT_EQ(written.substr(0, first.size()), first) << "old.txt is replaced";
    if (lines > 0) {
      EXPECT_EQ(test::lines(written).size(), lines);
    }
  }
}

TEST(TanquilFiles, TextTableNeverReplacesAFileTheRunReads) {
  expect_read_files_kept("O\n", NAME_Q, "", "       TOF,ms   ", 10);
}

// The peak fitting's list file alike: it is neither overwritten nor appended to.
TEST(TanquilFiles, PeakListFileNeverReplacesAFileTheRunReads) {
  expect_read_files_kept("R\nI 1.005\nO\nN\n", " Enter output file name >", "O\nX\n", " Peak fit results for");
}

// A raw file of text lines is read from a scratch copy, which the table does not replace either:
// the only name it has is that of its descriptor.
TEST(TanquilFiles, TextTableNeverReplacesTheScratchCopy) {
  test::TempDir dir;
  write_text_raw(dir, 10);
  // Every descriptor a small program may hold: one of them is the scratch copy's. A name that
  // is refused, or that does not open, is followed by one that does.
  std::string names;
  for (int fd = 3; fd <= 12; ++fd) names += "O\n/proc/self/fd/" + std::to_string(fd) + "\nt.txt\n";
  test::RunResult r = test::run_tanquil(dir, "text.raw", "1\n" + names + "X\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, " is TANQUIL's scratch file - it is not overwritten; another name is needed ***\n")) << r.out;
}

TEST(TanquilFiles, ScratchCopyIsMadeWhereTmpdirSays) {
  test::TempDir dir;
  write_text_raw(dir, 3000);
  ASSERT_EQ(mkdir(dir.file("scratch").c_str(), 0700), 0);
  const std::string screen = "Z\nB\n", env_dir = dir.file("scratch");
  const auto tanquil = [&](const std::string& tmpdir, int blocks) {
    return test::run_size_limited(blocks, test::bin("tanquil"), {}, screen + "text.raw\nY\nY\n1\nX\n", dir.path(),
                                  {{"VORN_PLOT_DEVICE", "/null"}, {"TMPDIR", tmpdir}});
  };
  // In a directory that exists, the copy is made and read.
  test::RunResult r = tanquil(env_dir, 0);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, " Conversion to scratch complete\n")) << r.out;
  EXPECT_TRUE(test::files_in(env_dir).empty()) << "the copy never has a name";
  const struct {
    const char* what;
    std::string tmpdir;
    int blocks;
    std::string said;
  } cases[] = {
      {"TMPDIR missing", dir.file("none"), 0, "in " + dir.file("none") + "/ cannot be made: No such file or directory"},
      // The copy (about 250 kB) outgrows the limit; the run writes no file of its own before it.
      {"file size limit", env_dir, 100, "in " + env_dir + "/ cannot be written: File too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    r = tanquil(c.tmpdir, c.blocks);
    EXPECT_TRUE(has(r.out, " conversion to DOS direct access scratch attempted\n *** The scratch copy of text.raw " +
                               c.said + " ***\n" + RAW_Q))
        << r.out;
    EXPECT_FALSE(has(r.out, "There are problems with")) << r.out;
    EXPECT_FALSE(has(r.out, "A new file name is needed")) << r.out;
    EXPECT_TRUE(test::files_in(env_dir).empty());
  }
}

// Directories, devices and pipes exist: they are said to be what they are and another name is
// asked, for the raw file and for the instrument file.
TEST(TanquilFiles, NamesThatAreNoRegularFileAreSaidWhatTheyAre) {
  test::TempDir dir;
  test::write_kinds(dir);
  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0700), 0);
  const std::string names = "/dev/zero\nfolder\npipe\n";
  test::RunResult r = test::run(test::bin("tanquil"), {}, "Z\nB\n" + names + "nothing.raw\nQUIT\n",
                                dir.path(), {{"VORN_PLOT_DEVICE", "/null"}}, 20);
  EXPECT_TRUE(has(r.out, std::string(RAW_Q) + " *** ERROR - File /dev/zero is a device, not a regular file ***\n" +
                             RAW_Q + " *** ERROR - File folder is a directory, not a regular file ***\n" + RAW_Q +
                             " *** ERROR - File pipe is a pipe (FIFO), not a regular file ***\n" + RAW_Q +
                             " ***** File nothing.raw does not exist *****\n"))
      << r.out;
  EXPECT_FALSE(has(r.out, "File /dev/zero does not exist")) << r.out;

  // The instrument file named in tof.raw is declined; the names typed are refused.
  r = test::run(test::bin("tanquil"), {}, "Z\nB\ntof.raw\nY\nN\n" + names + "nothing.prm\nQUIT\n", dir.path(),
                {{"VORN_PLOT_DEVICE", "/null"}}, 20);
  EXPECT_TRUE(has(r.out, std::string(INST_Q) + " *** ERROR - File /dev/zero is a device, not a regular file ***\n" +
                             INST_Q + " *** ERROR - File folder is a directory, not a regular file ***\n" + INST_Q +
                             " *** ERROR - File pipe is a pipe (FIFO), not a regular file ***\n" + INST_Q +
                             " The file was not found.\n"))
      << r.out;
  // Named in the raw file: said, then asked.
  test::write_keyed(dir.file("pipe.raw"), test::raw_file("TOF pattern", "pipe", {test::fxy_bank(1, 10, 1000, 1, 500)}));
  r = test::run(test::bin("tanquil"), {}, "Z\nB\npipe.raw\nY\nQUIT\n", dir.path(), {{"VORN_PLOT_DEVICE", "/null"}}, 20);
  EXPECT_TRUE(has(r.out, " *** ERROR - File pipe is a pipe (FIFO), not a regular file ***\n" + std::string(INST_Q)))
      << r.out;
  EXPECT_FALSE(has(r.out, "was not found")) << r.out;
}

// A raw file that is there but does not open: its problems are said with the system's reason,
// and another name is asked. Root reads every file, so root runs the program as another user.
TEST(TanquilFiles, ARawFileThatDoesNotOpenGivesTheReason) {
  test::TempDir dir;
  test::write_kinds(dir);
  ASSERT_EQ(chmod(dir.file("tof.raw").c_str(), 0), 0);
  const std::string typed = "Z\nB\ntof.raw\nQUIT\n";
  test::RunResult r;
  if (geteuid() != 0) {
    r = test::run(test::bin("tanquil"), {}, typed, dir.path(), {{"VORN_PLOT_DEVICE", "/null"}});
  } else {
    if (const std::string why = test::other_users_unavailable(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    auto env = test::other_user_env();
    env["VORN_PLOT_DEVICE"] = "/null";
    r = test::run("/usr/bin/setpriv", test::as_user(47101, "", "tanquil", {}), typed, dir.path(), env);
  }
  EXPECT_TRUE(has(r.out, std::string(RAW_Q) + " There are problems with tof.raw\n *** File tof.raw: Permission denied\n" +
                             " ***** A new file name is needed *****\n" + RAW_Q))
      << r.out << r.err;
}

}  // namespace
}  // namespace vorn
