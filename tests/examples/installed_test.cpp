// The installed programs, started through pc-vorn.bat as the launcher starts them, with VORN
// unset and from a directory that is neither the installation nor the data.
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/examples/examples.h"

namespace vorn {
namespace {

using test::has;

std::string answers(const std::string& demo) {
  return test::demo_answers(test::read_file(test::EXAMPLES + demo));
}

TEST(Installed, DovraltThroughTheBatchFileFindsTheAtomData) {
  test::TempDir tmp;
  const std::string prefix = tmp.file("vorn");
  test::RunResult install = test::run(VORN_TEST_CMAKE, {"--install", VORN_TEST_BUILD_DIR, "--prefix", prefix}, "");
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  // Terminal stand-ins that run the program in place of opening a window.
  ASSERT_EQ(mkdir(tmp.file("fakebin").c_str(), 0755), 0);
  for (const char* terminal : {"x-terminal-emulator", "xterm"}) {
    const std::string path = tmp.file("fakebin/") + terminal;
    test::write_file(path, "#!/bin/sh\nshift\nexec \"$@\"\n");
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  }
  // The batch file as installed, and through a link to it in a folder of the user's own.
  ASSERT_EQ(mkdir(tmp.file("mybin").c_str(), 0755), 0);
  std::filesystem::create_symlink(prefix + "/bin/pc-vorn.bat", tmp.file("mybin/pc-vorn.bat"));
  const std::map<std::string, std::string> env{{"VORN", ""}, {"PATH", tmp.file("fakebin") + ":/usr/bin:/bin"}};
  for (const std::string& batch : {prefix + "/bin/pc-vorn.bat", tmp.file("mybin/pc-vorn.bat")}) {
    test::TempDir data;
    const std::vector<std::string> args{batch, "dovralt", "SILICON.EXP", data.path() + "/"};
    // The demo's phase, then its atom, whose type is looked up in the atom data file.
    for (const char* demo : {"01-phase.demo", "02-atoms.demo"}) {
      test::RunResult r = test::run("/bin/sh", args, answers(demo), tmp.path(), env);
      ASSERT_EQ(r.status, 0) << batch << " " << demo << "\n" << r.out << r.err;
      EXPECT_FALSE(has(r.err, "VORN is undefined")) << r.err;
    }
    const auto recs = test::read_keyed(data.file("SILICON.EXP"));
    // The X-ray form factor of Si, from the atom data file.
    const std::string afac = test::keyed_value(recs, " AFAC SI    ");
    EXPECT_TRUE(has(afac, "6.2915 2.4386 3.0353")) << batch << "\n" << afac;
  }
}

}  // namespace
}  // namespace vorn
