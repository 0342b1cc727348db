// The graphics libraries are loaded only when a run first opens a plot window: a run that draws
// nothing (or only hard copies) starts and ends without them.
#include <gtest/gtest.h>

#include "tests/support/support.h"
#include "tests/tanquil/fixtures.h"

namespace vorn {
namespace {

using test::has;

// Whether the running program PID has the plotting library mapped.
bool has_graphics(int pid) { return has(test::read_file("/proc/" + std::to_string(pid) + "/maps"), "libgiza"); }

TEST(TanquilLibraries, GraphicsAreLoadedAtTheFirstWindow) {
  test::TempDir dir;
  test::write_kinds(dir);
  // Screen option A on giza's null device: the first P opens a window.
  test::Process p(test::bin("tanquil"), {}, dir.path(), {{"VORN_PLOT_DEVICE", "/null"}});
  p.send("A\nY\nB\ntof.raw\nY\nY\n1\n");
  ASSERT_TRUE(p.wait_for("Enter tanquil command", 30)) << p.out();
  EXPECT_FALSE(has_graphics(p.pid()));
  p.send("P\n");
  ASSERT_TRUE(p.wait_for(" Plot number 1 is current", 30)) << p.out();
  EXPECT_TRUE(has_graphics(p.pid()));
  p.send("N\n\nX\n");
  test::RunResult r = p.finish();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(test::count(test::read_file(dir.file("TANQUIL.PS")), "showpage"), 0u);
}

}  // namespace
}  // namespace vorn
