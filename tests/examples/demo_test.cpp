// The bundled examples as scripts/demo runs them: every demo file in order in one directory,
// its first line the command, the rest the answers.
#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/examples/examples.h"

namespace vorn {
namespace {

using test::EXAMPLES;
using test::has;

// 2-theta in degrees of reflection hkl of silicon (a = 5.4309 A) for Cu K-alpha 1 (1.5406 A),
// the cell of the phase demo and the first wavelength of CUKA.PRM.
double two_theta(int h, int k, int l) {
  const double d = 5.4309 / std::sqrt(h * h + k * k + l * l);
  return 2.0 * std::asin(1.5406 / (2.0 * d)) * 180.0 / M_PI;
}

const char* const DATA_FILES[] = {"SILICON.RAW", "CUKA.PRM"};

std::vector<std::string> demo_names() {
  std::vector<std::string> names;
  for (const std::string& name : test::files_in(EXAMPLES))
    if (name.ends_with(".demo")) names.push_back(name);
  return names;
}

// Runs one demo's command in dir with the given answers.
test::RunResult run_demo(const std::string& name, const std::string& answers, const test::TempDir& dir) {
  const std::string demo = test::read_file(EXAMPLES + name);
  std::istringstream command(demo.substr(0, demo.find('\n')));
  std::string program, arg;
  std::vector<std::string> args;
  command >> program;
  while (command >> arg) args.push_back(arg);
  return test::run(test::bin(program), args, answers, dir.path(), {{"VORN", VORN_TEST_SOURCE_DIR}});
}

void copy_data_files(const test::TempDir& dir) {
  for (const char* f : DATA_FILES) test::write_file(dir.file(f), test::read_file(EXAMPLES + f));
}

TEST(Examples, DemoBuildsSiliconAndFitsIts111Peak) {
  test::TempDir dir;
  copy_data_files(dir);
  std::map<std::string, std::string> out;
  for (const std::string& name : demo_names()) {
    test::RunResult r = run_demo(name, test::demo_answers(test::read_file(EXAMPLES + name)), dir);
    ASSERT_EQ(r.status, 0) << name << "\n" << r.out << r.err;
    out[name] = r.out;
  }
  // Silicon's one atom on 8a of F d -3 m (origin choice 2): the operators put 8 in the cell.
  EXPECT_TRUE(has(out["02-atoms.demo"],
                  "   1 SI       0.12500 0.12500 0.12500 1.00000 SI1      0.00600 I      -43M    8 000\n"))
      << out["02-atoms.demo"];
  const std::string list = test::read_file(dir.file("silicon.lst"));
  const std::string mark = " Input for TANQUIL:\n I ";
  ASSERT_TRUE(has(list, mark)) << list;
  const double fitted = std::stod(list.substr(list.find(mark) + mark.size()));
  EXPECT_NEAR(fitted, two_theta(1, 1, 1), 0.01) << list;
}

// A history record's date, columns 30-49 of the record (the value's 18-37).
std::string without_dates(const std::string& file) {
  std::string out;
  for (const std::string& line : test::lines(file))
    out += (line.starts_with("    HSTRY") ? line.substr(0, 29) + line.substr(std::min<std::size_t>(49, line.size()))
                                         : line) + "\n";
  return out;
}

// Every answer of every demo goes into its @M recording: the recordings replayed with @R in a
// fresh directory make the same files.
TEST(Examples, EveryDemoRecordedAndReplayedMakesTheSameFiles) {
  test::TempDir recorded, replayed;
  copy_data_files(recorded);
  copy_data_files(replayed);
  for (const std::string& name : demo_names()) {
    const std::string macro = name + ".mac";
    test::RunResult r =
        run_demo(name, "@M\n" + macro + "\n" + test::demo_answers(test::read_file(EXAMPLES + name)), recorded);
    ASSERT_EQ(r.status, 0) << name << "\n" << r.out << r.err;
    test::write_file(replayed.file(macro), test::read_file(recorded.file(macro)));
    r = run_demo(name, "@R\n" + macro + "\n", replayed);
    ASSERT_EQ(r.status, 0) << name << "\n" << r.out << r.err;
  }
  const std::vector<std::string> files = test::files_in(recorded.path());
  ASSERT_EQ(files, test::files_in(replayed.path()));
  for (const std::string& f : files)
    EXPECT_EQ(without_dates(test::read_file(recorded.file(f))), without_dates(test::read_file(replayed.file(f)))) << f;
}

TEST(Examples, SiliconPatternHasOnlyTheReflectionsOfTheDiamondStructure) {
  std::istringstream raw(test::read_file(EXAMPLES + "SILICON.RAW"));
  std::string line;
  ASSERT_TRUE(std::getline(raw, line) && std::getline(raw, line));
  ASSERT_EQ(line, "BANK 1 2001 2001 CONS 2000 2 0 0 FXY");
  std::vector<std::pair<double, double>> points;  // 2-theta in degrees, counts
  double x = 0, y = 0;
  while (raw >> x >> y) points.emplace_back(x / 100.0, y);
  ASSERT_EQ(points.size(), 2001u);
  // The highest count within 0.1 degree of the reflection against the mean count 0.3 to 0.5
  // degree away on both sides, in standard deviations of that background.
  auto height = [&](double at) {
    double top = 0, sum = 0;
    int n = 0;
    for (const auto& [t, c] : points) {
      const double away = std::abs(t - at);
      if (away <= 0.1) top = std::max(top, c);
      if (away >= 0.3 && away <= 0.5) sum += c, ++n;
    }
    const double background = sum / n;
    return (top - background) / std::sqrt(background);
  };
  struct Case {
    int h, k, l;
    bool present;
  };
  // 200 and 222 are extinct in F d -3 m with atoms on 8a only; a face-centred cell of Si at
  // 0,0,0 and 1/4,1/4,1/4 would show a strong 200.
  const Case cases[] = {{1, 1, 1, true}, {2, 0, 0, false}, {2, 2, 0, true}, {3, 1, 1, true}, {2, 2, 2, false}};
  for (const Case& c : cases) {
    const double h = height(two_theta(c.h, c.k, c.l));
    if (c.present)
      EXPECT_GT(h, 100.0) << c.h << c.k << c.l;
    else
      EXPECT_LT(h, 5.0) << c.h << c.k << c.l;
  }
}

}  // namespace
}  // namespace vorn
