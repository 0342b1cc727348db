// The README's own-data example as a user follows it: its conversion of a pattern of 2-theta,
// intensity and standard deviation into a raw file, and its instrument file, read by H and
// by TANQUIL.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/examples/examples.h"

namespace vorn {
namespace {

using test::has;

// The indented lines of the README's own-data section that begin with START, and (block) the
// lines that follow them up to the first one that is not indented.
std::vector<std::string> readme_lines(const std::string& start, bool block) {
  const std::string readme = test::read_file(std::string(VORN_TEST_SOURCE_DIR) + "/README.md");
  const std::size_t from = readme.find("## Your own data\n");
  if (from == std::string::npos) return {};
  const std::size_t to = readme.find("\n## ", from + 1);
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& line : test::lines(readme.substr(from, to - from))) {
    const bool indented = line.starts_with("    ");
    if (indented && line.substr(4).starts_with(start)) in = true;
    if (in && !indented) {
      if (block) break;
      in = false;
    }
    if (in) out.push_back(line.substr(4));
    if (!block) in = false;
  }
  return out;
}

TEST(Readme, OwnDataExampleReads) {
  if (test::run("/bin/sh", {"-c", "command -v awk"}, "").status != 0) GTEST_SKIP() << "no awk to run the conversion";
  const std::vector<std::string> script = readme_lines("awk ", true), inst = readme_lines("INS ", false);
  ASSERT_FALSE(script.empty());
  ASSERT_EQ(inst.size(), 10u);
  test::TempDir dir;
  // 28.00 to 28.80 degrees in steps of 0.02; the last points without a standard deviation.
  std::string xye;
  for (int i = 0; i <= 40; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, i < 30 ? "%.2f %d %.1f\n" : "%.2f %d\n", 28.0 + 0.02 * i, 100 + i, 10.0);
    xye += line;
  }
  test::write_file(dir.file("pattern.xye"), xye);
  std::string command;
  for (const std::string& l : script) command += l + "\n";
  const test::RunResult conv = test::run("/bin/sh", {"-c", command}, "", dir.path());
  ASSERT_EQ(conv.status, 0) << conv.err;
  const std::vector<std::string> raw = test::lines(test::read_file(dir.file("MY.RAW")));
  ASSERT_EQ(raw.size(), 44u);
  EXPECT_EQ(raw[2], "BANK 1 41 41 CONS 2800.00 2.00 0 0 FXYE");
  EXPECT_EQ(raw[43], "   2880.00      140.000     11.832");
  std::string prm;
  for (const std::string& l : inst) prm += l + "\n";
  test::write_file(dir.file("MY.PRM"), prm);

  const std::map<std::string, std::string> env = {{"VORN", VORN_TEST_SOURCE_DIR}, {"VORN_PLOT_DEVICE", "/null"}};
  test::RunResult r =
      test::run(test::bin("dovralt"), {"my"}, "Y\nMy sample\nH\nMY.RAW\nMY.PRM\n1\n1\nX\n", dir.path(), env);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> recs = test::read_keyed(dir.file("MY.EXP"));
  EXPECT_EQ(test::keyed_value(recs, "HST  1  HNAM"), "  My sample, Cu K-alpha 1");
  EXPECT_EQ(test::keyed_value(recs, "HST  1 ICONS"), inst[2].substr(12));
  EXPECT_EQ(test::keyed_value(recs, "HST  1 CHANS").substr(40), "        41");

  // TANQUIL offers the file the raw file names; the positions are degrees again, and the zero
  // of -1.5 centidegrees puts a peak typed at 28.44 degrees at d = 3.1342 A.
  r = test::run(test::bin("tanquil"), {}, "Z\nB\nMY.RAW\nY\nY\n1\nO\nscan.txt\nR\nI 28.44\nX\nX\n", dir.path(), env);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, " The current instrument parameter file is\n MY.PRM\n")) << r.out;
  EXPECT_TRUE(has(r.out, " D-spacing for this peak is:    3.1342\n")) << r.out;
  const std::vector<std::string> table = test::lines(test::read_file(dir.file("scan.txt")));
  ASSERT_EQ(table.size(), 42u);
  EXPECT_EQ(table[1], "  0.28000000E+02  0.10000000E+03");
}

}  // namespace
}  // namespace vorn
