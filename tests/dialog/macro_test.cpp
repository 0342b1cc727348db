// The dialogue as a program sees it: the driver answers questions from a piped script.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/support.h"

namespace vorn {
namespace {

using test::run;

std::string driver() { return test::bin("dialog_driver"); }
std::string pad80(const std::string& s) { return s + std::string(80 - s.size(), ' '); }

const std::string HELP =
    "\n " + std::string(80, '-') +
    "\n The commands for creating and reading a macro file are:\n"
    "  @M - Create a macro file\n"
    "       The name of a file to hold the macro will be requested\n"
    "  @Q - Terminate the macro file\n"
    "  @R - Open and read a Macro file\n"
    "       The name of the file containing the macro will be requested\n " +
    std::string(80, '-') + "\n\n";

TEST(Macro, ReplayEchoesEachLineThenResumesTheTerminal) {
  test::TempDir dir;
  // "@R" inside a replayed file only shows the help: files do not nest.
  test::write_file(dir.file("mac.txt"), "alpha\n@R\n7 ! seven\n");
  auto r = run(driver(), {"S0:Name", "I0:Count", "S0:Third"}, "@r\nmac.txt\nbeta\n", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            " Name > Enter the name of your macro file:  The commands will be read from " + pad80("mac.txt") +
                "\n Name > alpha\n"
                " Count >" + HELP + " Count > 7 ! seven\n"
                " Third > The macro file is empty, reading from the terminal is resumed.\n Third >");
  EXPECT_EQ(r.err, "S 'alpha               '\nI 7\nS 'beta                '\n");
}

TEST(Macro, ReplayOfAMissingFileAsksAgainUntilQuit) {
  test::TempDir dir;
  auto r = run(driver(), {"I0:N"}, "@R\nnope.txt\nQUIT\n5\n", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            " N > Enter the name of your macro file:  File NOT found!!\a Enter \"QUIT\" to resume terminal input\n"
            " Enter the name of your macro file:  Commands will be read from the terminal\n N >");
  EXPECT_EQ(r.err, "I 5\n");
}

TEST(Macro, RecordingKeepsTypedLinesWithCommentsUntilQuit) {
  test::TempDir dir;
  auto r = run(driver(), {"S0:A", "I0:B", "S0:C", "S0:D"}, "@M\nrec.txt\nabc ! note\n@m\n  7   \n\n@Q\n@Q\nafter\n",
               dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(test::read_file(dir.file("rec.txt")), "abc ! note\n  7\n \n");
  EXPECT_EQ(r.out, " A > Enter the name of your macro file:  A > B > You are already writing a macro to" +
                       pad80("rec.txt") + "\n B > C > D > D > You are NOT writing to a macro file!\a\n D >");
  EXPECT_EQ(r.err, "S 'abc                 '\nI 7\nS '                    '\nS 'after               '\n");
}

// Nor is it made where it cannot be: the refusal gives the system's reason, or says what the name is.
TEST(Macro, RecordingNeverOverwritesAFile) {
  test::TempDir dir;
  test::write_file(dir.file("old.txt"), "precious\n");
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0700), 0);
  const std::string long_name = std::string(81, 'm');
  const struct {
    std::string name, why;
  } cases[] = {
      {"old.txt", ": File exists"},
      // A device is a file that exists too: nothing is ever recorded to /dev/full.
      {"/dev/full", ": it is a device"},
      {"folder", ": it is a directory"},
      {"none/rec.mac", ": No such file or directory"},
      {long_name, ": the name is longer than 80 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run(driver(), {"S0:A"}, "@M\n" + c.name + "\nabc\n", dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, " A > Enter the name of your macro file:  *** Unable to create the macro file " +
                         c.name.substr(0, 80) + c.why + "\n A >");
  }
  EXPECT_EQ(test::read_file(dir.file("old.txt")), "precious\n");
  EXPECT_FALSE(test::exists(dir.file(long_name.substr(0, 80))));
}

// A recording that cannot be written whole (here past a file size limit) stops the run as a
// failed one, naming the file and the reason, whether the failure shows at a line written, at
// "@Q" or at the end of the run, which then closes it.
TEST(Macro, ARecordingCutShortStopsTheRun) {
  const std::string line(200, 'r');
  const struct {
    const char* when;
    int lines;           // of 200 characters, recorded
    const char* after;   // typed after them
  } cases[] = {{"at @Q", 3, "@Q\nlast\n"},
               {"at the end of the run", 3, "last\n"},
               {"at a line written", 30, "last\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    test::TempDir dir;
    std::vector<std::string> questions(static_cast<std::size_t>(c.lines) + 1, "S0:Q");
    std::string script = "@M\nrec.txt\n";
    for (int i = 0; i < c.lines; ++i) script += line + "\n";
    auto r = test::run_size_limited(1, driver(), questions, script + c.after, dir.path());
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(test::has(r.out, " *** An input/output error occurred, error number   1 on unit 40\n"
                                 " *** File rec.txt: File too large\n"))
        << r.out;
    // A failure met on the way ends the run there.
    EXPECT_EQ(test::has(r.err, "S 'last"), std::string(c.when) == "at the end of the run") << r.err;
    EXPECT_LE(test::read_file(dir.file("rec.txt")).size(), 512u);
  }
}

TEST(Macro, RecordingGathersReplayedLines) {
  test::TempDir dir;
  test::write_file(dir.file("in.txt"), "one\n");
  auto r = run(driver(), {"S0:A", "S0:B"}, "@M\nrec.txt\n@R\nin.txt\ntwo\n@Q\n", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(test::read_file(dir.file("rec.txt")), "one\ntwo\n");
}

TEST(Macro, EndOfInputShowsThePromptTwiceAndStops) {
  test::TempDir dir;
  // The recording is closed by the stop, so what was typed before is kept.
  auto r = run(driver(), {"S0:Name", "I0:Number"}, "@M\nrec.txt\nabc\n", dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, " Name > Enter the name of your macro file:  Name > Number > Number > "
                   "*** The input has ended: there are no more answers ***\n"
                   " *** An input/output error occurred, error number  -1 on unit  5\n");
  EXPECT_EQ(test::read_file(dir.file("rec.txt")), "abc\n");
}

TEST(Macro, EndOfInputWhileAskingForAReplayFileStops) {
  test::TempDir dir;
  auto r = run(driver(), {"I0:N"}, "@R\n", dir.path(), {}, 10);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, " N > Enter the name of your macro file:  Commands will be read from the terminal\n N > "
                   "*** The input has ended: there are no more answers ***\n"
                   " *** An input/output error occurred, error number  -1 on unit  5\n");
}

// The answers of a replayed file run out, then those of the terminal: the end is said too.
TEST(Macro, EndOfAReplayedFileAndOfTheInputIsSaid) {
  test::TempDir dir;
  test::write_file(dir.file("mac.txt"), "alpha\n");
  auto r = run(driver(), {"S0:A", "S0:B"}, "@R\nmac.txt\n", dir.path(), {}, 10);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(test::has(r.out, " B > The macro file is empty, reading from the terminal is resumed.\n B > B > "
                               "*** The input has ended: there are no more answers ***\n"
                               " *** An input/output error occurred, error number  -1 on unit  5\n"))
      << r.out;
  // The free-format read of numbers ends as every question does, at the second read past the end.
  r = run(driver(), {"F2"}, "1\n", dir.path(), {}, 10);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "   >   >   > *** The input has ended: there are no more answers ***\n"
                   " *** An input/output error occurred, error number  -1 on unit  5\n");
}

// A file with a line that does not end is refused after a bounded read, naming it, and one
// that cannot be read on says why; the answers then come from the terminal again.
TEST(Macro, AFileThatCannotBeReadOnIsLeftForTheTerminal) {
  test::TempDir dir;
  test::write_file(dir.file("long.txt"), std::string(70000, 'x'));
  const struct {
    const char* file;
    std::string why;
  } cases[] = {{"long.txt", "long.txt: a line does not end within 65536 characters"},
               {"/proc/self/mem", "/proc/self/mem: Input/output error"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto r = run(driver(), {"S0:Name"}, std::string("@R\n") + c.file + "\nabc\n", dir.path(), {}, 5);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(test::has(r.out, " Name > *** File " + c.why +
                                     "\n The macro file is empty, reading from the terminal is resumed.\n Name >"))
        << r.out;
    EXPECT_EQ(r.err, "S 'abc                 '\n");
  }
}

// Names that stand for something other than a file of lines are said to be what they are, and
// the name is asked again; only a name that stands for nothing is not found.
TEST(Macro, ReplayOfWhatIsNoRegularFileSaysWhatItIs) {
  test::TempDir dir;
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
  test::write_file(dir.file("empty.txt"), "");
  const std::string again = "\a Enter \"QUIT\" to resume terminal input\n Enter the name of your macro file: ";
  auto r = run(driver(), {"I0:N"}, "@R\nfolder\n/dev/zero\npipe\nnope\nempty.txt\n5\n", dir.path(), {}, 10);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, " N > Enter the name of your macro file:  *** ERROR - File folder is a directory, not a regular file ***" +
                       again + " *** ERROR - File /dev/zero is a device, not a regular file ***" + again +
                       " *** ERROR - File pipe is a pipe (FIFO), not a regular file ***" + again +
                       " File NOT found!!" + again + " The commands will be read from " + pad80("empty.txt") +
                       "\n N > The macro file is empty, reading from the terminal is resumed.\n N >");
  EXPECT_EQ(r.err, "I 5\n");
}

// A file that may not be read is no missing file: the system's reason is given.
TEST(Macro, ReplayOfAFileThatMayNotBeReadGivesTheReason) {
  test::TempDir dir;
  test::write_file(dir.file("secret.txt"), "1\n");
  ASSERT_EQ(chmod(dir.file("secret.txt").c_str(), 0), 0);
  const std::string typed = "@R\nsecret.txt\nQUIT\n5\n";
  test::RunResult r;
  if (geteuid() != 0) {
    r = run(driver(), {"I0:N"}, typed, dir.path(), {}, 10);
  } else {
    // Root may read any file: the driver runs as another user.
    if (const std::string why = test::other_users_unavailable(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    r = run("/usr/bin/setpriv", test::as_user(47101, "", "dialog_driver", {"I0:N"}), typed, dir.path(), {}, 10);
  }
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(test::has(r.out, " *** File secret.txt: Permission denied\a Enter \"QUIT\" to resume terminal input\n"))
      << r.out;
}

// An answer line that does not end within 65536 characters is refused, and passed over to its
// end: no part of it answers the question, which reads the next line. A second refusal in one
// question stops the run, as a second end of input does.
TEST(Macro, AnOverlongAnswerLineIsPassedOverWhole) {
  const std::string refused = " *** The terminal input: a line does not end within 65536 characters\n";
  const struct {
    const char* what;
    std::string script;
    int status;
    std::string out, err;
  } cases[] = {
      {"131072 characters", std::string(131072, 'S') + "\nabc\n", 0, " Q >" + refused + " Q >", "S 'abc                 '\n"},
      {"65536 characters and three more", std::string(65536, 'x') + "abc\nzed\n", 0, " Q >" + refused + " Q >",
       "S 'zed                 '\n"},
      {"65536 characters end in time", std::string(65536, 'x') + "\n", 0, " Q >", "S '" + std::string(20, 'x') + "'\n"},
      {"the last line of the input", std::string(70000, 'x'), 1,
       " Q >" + refused + " Q > *** The input has ended: there are no more answers ***\n"
       " *** An input/output error occurred, error number  -1 on unit  5\n", ""},
      {"two in one question", std::string(70000, 'x') + "\n" + std::string(70000, 'y') + "\nabc\n", 1,
       " Q >" + refused + " Q >" + refused + " *** An input/output error occurred, error number   1 on unit  5\n", ""},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = run(driver(), {"S0:Q"}, c.script, dir.path(), {}, 20);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// Input that never ends a line (a device as standard input) is passed over only so far: the
// run stops instead of reading for ever.
TEST(Macro, InputThatNeverEndsALineStopsTheRun) {
  test::TempDir dir;
  auto r = run("/bin/sh", {"-c", "exec \"$0\" \"$@\" < /dev/zero", driver(), "S0:Q"}, "", dir.path(), {}, 20);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, " Q > *** The terminal input: a line does not end within 65536 characters\n"
                   " *** An input/output error occurred, error number   1 on unit  5\n");
}

TEST(Macro, FreeFormatReadSharesTheInputWithQuestions) {
  test::TempDir dir;
  auto r = run(driver(), {"I0:Count", "F3", "S0:Name", "F3"}, "2 extra\n1.5 2,\n3/4\nzed\n1 x 9\n,,4\n", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "I 2\nF 1.500000 2.000000 0.750000\nS 'zed                 '\nF 1.000000 0.000000 4.000000\n");
  EXPECT_EQ(r.out, " Count >   >   > Name >   > Error in the string: \a\n x\n   >");
}

}  // namespace
}  // namespace vorn
