// Raw histogram files: the three record forms, every point layout, time maps, the bank list,
// header parsing and the refusals of counts that cannot be used.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "lib/base/layout.h"
#include "lib/base/os.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/datafiles/binning.h"
#include "lib/datafiles/rawfile.h"
#include "tests/support/support.h"

namespace vorn {
namespace {

using test::TempDir;

// Three ways to store the same records: 80 characters plus CR LF each, 80 characters with no
// separator, or text lines of any length ended by a newline.
enum class Form { Rec82, Rec80, Text };

const char* form_name(Form form) {
  switch (form) {
    case Form::Rec82: return "Rec82";
    case Form::Rec80: return "Rec80";
    case Form::Text: return "Text";
  }
  return "";
}
// CTest shows the parameter beside the test's name: the form's name, not its bytes.
void PrintTo(Form form, std::ostream* os) { *os << form_name(form); }

// Records as a file of the given form; a text file is kept off the sizes of the record forms.
void write_raw(const std::string& path, const std::vector<std::string>& recs, Form form) {
  std::string out;
  for (const std::string& r : recs) {
    if (form == Form::Text) {
      out += r + "\n";
    } else {
      // fit pads or cuts each record to exactly 80 characters, so every record of the two record
      // forms has the same length.
      out += fit(r, 80);
      if (form == Form::Rec82) out += "\r\n";
    }
  }
  while (form == Form::Text && (out.size() % 80 == 0 || out.size() % 82 == 0)) out += "#\n";
  test::write_file(path, out);
}

std::string std_slots(std::vector<std::pair<int, int>> slots) {
  std::string r;
  // Each pair takes eight columns under (I2,I6), a multiplier and a count, so ten pairs fill one
  // 80-column record.
  for (auto [m, c] : slots) r += layout_write("(I2,I6)", m, c);
  return r;
}

// Every layout once, with comments, an instrument line and a time map.
std::vector<std::string> all_layouts() {
  // Twelve slots for bank 1: these ten fill its first record and the two in the next call its
  // second, as its header's 12 channels in 2 records says.
  std::vector<std::pair<int, int>> std1 = {{0, 12}, {4, 12}};
  for (int i = 3; i <= 10; ++i) std1.push_back({1, 10 * i});
  // Records in file order: title, instrument line, banks 1 to 5 with a comment between, then time
  // map 1 and bank 6 that refers to it.
  return {
      "Test pattern for the readers",
      "Instrument parameter      inst.prm",
      "BANK 1 12 2 CONS 1000 5 0 0",
      std_slots(std1),
      std_slots({{1, 110}, {2, 120}}),
      "# comment between banks",
      "BANK 2 6 2 CONS 2000 10 0 0 ESD",
      layout_write("(10F8.1)", 100.f, 10.f, 50.f, 0.f, -20.f, 0.f, 0.f, 0.f, 7.f, 2.f),
      layout_write("(2F8.1)", 8.f, 3.f),
      "BANK 3 7 2 RALF 32000 32 64000 0.001 ALT",
      "   32000   1234 1000   32032  20000 1000   32096  30000     "
      "   32192  40000 1000",
      "   32320  50000 1000   32480  60000 1000   32672  70000 1000",
      "BANK 4 3 3 CONS 0 0 0 0 FXY",
      "1000 1.0",
      "1005 2.0",
      "1015 -3.0",
      "BANK 5 3 3 CONS 0 0 0 0 FXYE",
      "1000 4 2",
      "1010,9,0",
      "1030 16 -1",
      "# the map comes after the bank that uses it",
      "TIME_MAP 1 7 1 TIME_MAP 100",
      "       1   10000      10       3   10020      20   10060",
      "BANK 6 7 1 TIME_MAP 1",
      std_slots({{1, 10}, {1, 20}, {1, 30}, {1, 40}, {1, 50}, {1, 60}, {1, 70}}),
  };
}

struct Bank {
  int ierr = -1, nchan = -1;
  std::string title;
  std::vector<float> x, y, var;
};

// Every entry is set to -1 before the read so a test can see which ones RDRAWHST left alone; the
// vectors' length is the capacity a bank's point count is checked against.
Bank read_bank(int unit, int ibank, const std::string& htype, int capacity = 100) {
  Bank b;
  b.x.assign(capacity, -1.0f);
  b.y.assign(capacity, -1.0f);
  b.var.assign(capacity, -1.0f);
  RDRAWHST(unit, ibank, htype, b.title, b.nchan, b.x, b.y, 1, b.var, b.ierr);
  return b;
}

struct Point {
  float x, y, var;
};

void expect_points(const Bank& b, const std::vector<Point>& want, const std::string& what) {
  // ierr and nchan are asserted first so no point is compared after a failed or short read.
  ASSERT_EQ(b.ierr, 0) << what;
  ASSERT_EQ(b.nchan, static_cast<int>(want.size())) << what;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_FLOAT_EQ(b.x[i], want[i].x) << what << " point " << i + 1;
    EXPECT_FLOAT_EQ(b.y[i], want[i].y) << what << " point " << i + 1;
    EXPECT_FLOAT_EQ(b.var[i], want[i].var) << what << " point " << i + 1;
  }
}

class RawFile : public ::testing::Test {
 protected:
  void TearDown() override { unit_close_all(); }
  // Open a file of records; the conversion messages are returned in screen.
  int open(const std::vector<std::string>& recs, Form form = Form::Rec82, const std::string& name = "raw.gsa") {
    write_raw(dir.file(name), recs, form);
    int unit = 20, ierr = -1;
    testing::internal::CaptureStdout();
    OPNDAF(unit, dir.file(name), ierr);
    screen = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ierr, 0);
    return unit;
  }
  // Runs f with standard output captured and returns what it printed, keeping warnings out of the
  // test log.
  std::string quiet(const std::function<void()>& f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
  }
  TempDir dir;
  std::string screen;
};

// Runs each RecordForms test once for every Form.
class RecordForms : public RawFile, public ::testing::WithParamInterface<Form> {};

TEST_P(RecordForms, EveryLayoutReadsTheSame) {
  int unit = open(all_layouts(), GetParam());
  // Indexed by the Form's enum value: Rec80 and Text each get their own first line, and the Rec82
  // entry is not compared because that form is read without conversion.
  const char* conversion[] = {"", " File is apparently unix direct access format\n",
                              " File is apparently sequential access format\n"};
  std::string converted = std::string(conversion[static_cast<int>(GetParam())]) +
                          " conversion to DOS direct access scratch attempted\n"
                          " Conversion to scratch complete\n"
                          " Use SABLUTE to avoid this conversion\n";
  EXPECT_EQ(screen, GetParam() == Form::Rec82 ? "" : converted);

  // With CONS 1000 5 point i sits at 1000 + 5(i-1); the variance is count over multiplier, so {4,
  // 12} gives 12/4 = 3 and {2, 120} gives 60.
  std::vector<Point> std_pts = {{1000, 12, 12}, {1005, 12, 3}};  // multiplier 0 counts as 1
  for (int i = 3; i <= 10; ++i) std_pts.push_back({1000.0f + 5 * (i - 1), 10.0f * i, 10.0f * i});
  std_pts.push_back({1050, 110, 110});
  std_pts.push_back({1055, 120, 60});
  Bank b = read_bank(unit, 1, "PXC ");
  expect_points(b, std_pts, "STD");
  EXPECT_EQ(b.title, fit("Test pattern for the readers", 66));

  // ESD pairs are value and deviation: deviation 10 gives variance 100, and a deviation of 0 gives
  // the value's magnitude as variance, or 1 when the value is 0.
  expect_points(read_bank(unit, 2, "PXC "),
                {{2000, 100, 100}, {2010, 50, 50}, {2020, -20, 20}, {2030, 0, 1}, {2040, 7, 4}, {2050, 8, 9}},
                "ESD");
  // ALT triplets of position, count and deviation: here 32032 becomes position 1001, and count
  // 20000 with deviation 1000 becomes 2 with variance 0.01.
  expect_points(read_bank(unit, 3, "PXC "),
                {{1000, 0.1234f, 0.01f},
                 {1001, 2, 0.01f},
                 {1003, 3, 1},  // no deviation given
                 {1006, 4, 0.01f},
                 {1010, 5, 0.01f},
                 {1015, 6, 0.01f},
                 {1021, 7, 0.01f}},
                "ALT");
  // FXY has no deviation: the variance is the count, and 1 for the negative count -3.
  expect_points(read_bank(unit, 4, "PXC "), {{1000, 1, 1}, {1005, 2, 2}, {1015, -3, 1}}, "FXY");
  // FXYE deviation 2 gives variance 4; deviations of 0 and -1 both give 1.
  expect_points(read_bank(unit, 5, "PXC "), {{1000, 4, 4}, {1010, 9, 1}, {1030, 16, 1}}, "FXYE");
  std::string warned;
  warned = quiet([&] { b = read_bank(unit, 6, "PXC "); });
  // Time map 1 places five channels at 1000, 1001, 1002, 1004 and 1006; the two past it stay at
  // position 0.
  expect_points(b, {{1000, 10, 10}, {1001, 20, 20}, {1002, 30, 30}, {1004, 40, 40}, {1006, 50, 50}, {0, 60, 60},
                    {0, 70, 70}},
                "time map");
  EXPECT_EQ(warned,
            " ******     WARNING       ******\a\n"
            " This time map is smaller than the data set\n"
            " There are     7 data points\n"
            " The time map can handle only     5 data points\a\n"
            " The last     2 points will be ignored\a\n"
            " ******     WARNING       ******\a\n");
}

// The name generator gives each instance the form's name as its suffix.
INSTANTIATE_TEST_SUITE_P(Forms, RecordForms, ::testing::Values(Form::Rec82, Form::Rec80, Form::Text),
                         [](const ::testing::TestParamInfo<Form>& i) { return std::string(form_name(i.param)); });

TEST_F(RawFile, TimeOfFlightIntensitiesArePerMicrosecond) {
  int unit = open(all_layouts());
  // ALT: widths from the next position, the fourth from the record read ahead, the last
  // one that of the point before it
  Bank b = read_bank(unit, 3, "PNTR");
  // Widths are differences of neighbouring positions, 1001-1000 = 1 up to 1021-1015 = 6, and the
  // last point repeats 6; counts are divided by the width and variances by its square, as 0.01/36
  // for the last.
  float widths[] = {1, 2, 3, 4, 5, 6, 6};
  ASSERT_EQ(b.ierr, 0);
  for (int i = 0; i < 7; ++i) {
    float y = i == 0 ? 0.1234f : static_cast<float>(i + 1);
    EXPECT_FLOAT_EQ(b.y[i], y / widths[i]) << "ALT point " << i + 1;
  }
  EXPECT_FLOAT_EQ(b.var[6], 0.01f / 36.0f);
  // Widths 5, 10 and 10: 1/5 = 0.2 with variance 1/25 = 0.04, and -3/10 = -0.3 with variance
  // 1/100.
  expect_points(read_bank(unit, 4, "PNTR"), {{1000, 0.2f, 0.04f}, {1005, 0.2f, 0.02f}, {1015, -0.3f, 0.01f}},
                "FXY");
  // points past the time map: position 0 and width 1, so nothing is divided by 0
  quiet([&] { b = read_bank(unit, 6, "PNTR"); });
  // Map widths 1, 1, 2, 2, 2: the third point is 30/2 = 15 with variance 30/4 = 7.5.
  expect_points(b, {{1000, 10, 10}, {1001, 20, 20}, {1002, 15, 7.5f}, {1004, 20, 10}, {1006, 25, 12.5f},
                    {0, 60, 60}, {0, 70, 70}},
                "time map");
}

TEST_F(RawFile, ZeroWidthIsNotDividedBy) {
  int unit = open({"T", "BANK 1 3 3 CONS 0 0 0 0 FXY", "1000 4", "1000 6", "1002 8"});
  Bank b;
  std::string out = quiet([&] { b = read_bank(unit, 1, "PNTR"); });
  // The first width is 1000-1000 = 0, so that point keeps 4 and variance 4 undivided; the second
  // has width 2, giving 6/2 = 3 and 6/4 = 1.5, and the last repeats width 2.
  expect_points(b, {{1000, 4, 4}, {1000, 3, 1.5f}, {1002, 4, 2}}, "FXY");
  EXPECT_EQ(out, " *** WARNING -     1 points of zero width: their intensities are per channel ***\n");
}

// A bank of more records than one read of the file takes: every point and width as written,
// also where a width comes from the first record of the next read.
TEST_F(RawFile, LongBankReadsEveryPointAndWidth) {
  constexpr int N = 700;
  for (const std::string type : {"FXY", "FXYE"}) {
    SCOPED_TRACE(type);
    std::vector<std::string> recs = {"Long", "BANK 1 700 700 CONS 0 0 0 0 " + type};
    std::vector<float> x(N + 1);
    x[0] = 1000.0f;
    for (int i = 0; i < N; ++i) {
      // Steps cycle through 1 to 7, so each point's width follows from its index.
      x[i + 1] = x[i] + static_cast<float>(i % 7 + 1);
      // Each record holds the position, count 10 + i%13 and deviation 1 + i%3 in 16 columns.
      recs.push_back(layout_write("(F8.0,2I4)", x[i], 10 + i % 13, 1 + i % 3));
    }
    std::vector<Point> want;
    for (int i = 0; i < N; ++i) {
      // The width is the distance to the next position, except for the last point, which uses the
      // distance from the one before.
      const float step = x[i < N - 1 ? i + 1 : i] - x[i < N - 1 ? i : i - 1];
      const float y = static_cast<float>(10 + i % 13), s = static_cast<float>(1 + i % 3);
      // FXY ignores the third column and takes the count as variance, FXYE squares the deviation;
      // both are then divided by the width squared.
      want.push_back({x[i], y / step, (type == "FXYE" ? s * s : y) / (step * step)});
    }
    const int unit = open(recs, Form::Rec82, type + ".gsa");
    expect_points(read_bank(unit, 1, "PNTR", N), want, type);
    unit_close(unit);
  }
}

TEST_F(RawFile, NumberEndingInTheLastColumnKeepsItsLastDigit) {
  // Dropping four of the 77 blanks leaves room for the four-digit position in front while the
  // count stays in columns 78-80.
  const std::string last = std::string(77, ' ') + "100";  // the count in columns 78-80
  const int unit = open({"Edge", "BANK 1 2 2 CONS 0 0 0 0 FXY", "1000" + last.substr(4), "1002" + last.substr(4)},
                        Form::Rec82, "edge.gsa");
  // PXCR leaves counts undivided, so 100 coming back shows the third digit was read.
  expect_points(read_bank(unit, 1, "PXCR", 2), {{1000, 100, 100}, {1002, 100, 100}}, "FXY");
  unit_close(unit);
}

TEST_F(RawFile, SizeDecidesTheRecordForm) {
  // 3280 bytes: 40 records of 82 and 41 of 80; the 82-byte form wins
  std::vector<std::string> recs(40, "x");
  recs[0] = "Title";
  // Each x is padded to 80 columns and ended by CR LF.
  int unit = open(recs);
  EXPECT_EQ(screen, "");
  // Forty records, as the 82-byte reading gives, and no conversion message.
  EXPECT_EQ(unit_nrec(unit), 40);
  // a text file of short lines: converted, each padded with blanks to 80
  unit = open({"Short title", "BANK 1 1 1 CONS 1 1 0 0 FXY", "5 6"}, Form::Text, "short.txt");
  std::string rec;
  ASSERT_EQ(read_raw_record(unit, 3, rec), IO_OK);
  // The three-character line comes back padded with blanks to 80.
  EXPECT_EQ(rec, fit("5 6", 80));
  // the scratch copy is private: it has no name while its unit is open, and goes with it
  std::string scratch = unit_name(unit);
  EXPECT_NE(scratch.find("/tmp/"), std::string::npos);
  // The scratch file is already gone from the directory while its unit is open.
  EXPECT_FALSE(os_file_exists(scratch));
  unit_close(unit);
  EXPECT_FALSE(os_file_exists(scratch));
  int missing = 20, ierr = 0;
  // A file that does not exist is refused with a nonzero ierr.
  OPNDAF(missing, dir.file("none.gsa"), ierr);
  EXPECT_NE(ierr, 0);
}

TEST(PrsBank, HeaderTokens) {
  struct {
    const char* line;
    int ibank, nchan, nrec;
    const char* bintyp;
    float b[4];
    int ierr;
    const char* type;
  } cases[] = {
      {"BANK 1 2000 200 CONS 1000.0 5.0 0 0 ESD", 1, 2000, 200, "CONS    ", {1000, 5, 0, 0}, 0, "ESD "},
      // fewer than four coefficients: the layout word is taken for one, B4 keeps its value
      {"BANK 2 500 50 CONS 1000 5 ESD", 2, 500, 50, "CONS    ", {1000, 5, 0, -9}, 1, "STD "},
      {"BANK 3 3000 300 TIME_MAP 1 ALT", 3, 3000, 300, "TIME_MAP", {1, -9, -9, -9}, 0, "ALT "},
      {"BANK 4 3 3 CONS 0 0 0 0 FXYE", 4, 3, 3, "CONS    ", {0, 0, 0, 0}, 0, "FXYE"},
      {"BANK 5,3,3,EDS,1,2,3,4,FXY", 5, 3, 3, "EDS     ", {1, 2, 3, 4}, 0, "FXY "},
      {"BANK 6 100 10 SLOG 1000 2000", 6, 100, 10, "SLOG    ", {1000, 2000, -9, -9}, 0, "STD "},
      // a word that ends in column 80 keeps its last character
      {"BANK 8 3 3 CONS 1 2 3 4                                                     FXYE", 8, 3, 3, "CONS    ",
       {1, 2, 3, 4}, 0, "FXYE"},
      {"TIME_MAP 2 7 1 TIME_MAP 0.1", 2, 7, 1, "TIME_MAP", {0.1f, -9, -9, -9}, 0, "STD "},
      // a negative count would make the header search loop: refused
      {"BANK 7 10 -1 CONS 1 1 0 0", 7, 10, -1, "CONS    ", {1, 1, 0, 0}, 1, "STD "},
  };
  for (const auto& c : cases) {
    int ibank = -9, nchan = -9, nrec = -9, ierr = -9;
    std::string bintyp, type;
    // Coefficients start at -9, so any that PRSBANK does not set show up as -9.
    Array1<float> b(4, -9.0f);
    PRSBANK(c.line, ibank, nchan, nrec, bintyp, b, ierr, type);
    EXPECT_EQ(ibank, c.ibank) << c.line;
    EXPECT_EQ(nchan, c.nchan) << c.line;
    EXPECT_EQ(nrec, c.nrec) << c.line;
    EXPECT_EQ(bintyp, c.bintyp) << c.line;
    for (int k = 1; k <= 4; ++k) EXPECT_FLOAT_EQ(b[k], c.b[k - 1]) << c.line << " B" << k;
    EXPECT_EQ(ierr, c.ierr) << c.line;
    EXPECT_EQ(type, c.type) << c.line;
  }
  // n receives all three counts, so a write to any of them would move it from -9.
  int n = -9, ierr = -9;
  std::string t = "keep";
  Array1<float> b(4);
  PRSBANK("   1000    2000", n, n, n, t, b, ierr, t);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(n, -9);  // not a header: nothing parsed
}

TEST_F(RawFile, BankListSkipsCommentsAndShowsTimeMaps) {
  int unit = open(all_layouts());
  // RAWBNK lists each header, TIME_MAP records included, padded to 80 with a leading blank; title,
  // instrument line, data and comment lines are left out.
  std::string out = quiet([&] { RAWBNK(unit); });
  std::string want = " Banks present on this raw data file are:\n";
  for (const char* h : {"BANK 1 12 2 CONS 1000 5 0 0", "BANK 2 6 2 CONS 2000 10 0 0 ESD",
                        "BANK 3 7 2 RALF 32000 32 64000 0.001 ALT", "BANK 4 3 3 CONS 0 0 0 0 FXY",
                        "BANK 5 3 3 CONS 0 0 0 0 FXYE", "TIME_MAP 1 7 1 TIME_MAP 100", "BANK 6 7 1 TIME_MAP 1"})
    want += " " + fit(h, 80) + "\n";
  EXPECT_EQ(out, want);
}

TEST_F(RawFile, HeaderThatCannotBeTranslated) {
  // Bank 1's header has too few coefficients, and the search for bank 2 stops at that header
  // before reaching bank 2.
  int unit = open({"T", "BANK 1 2 1 CONS 1000 5 ESD", "", "BANK 2 2 1 CONS 1000 5 0 0 FXY", "1 1", "2 2"});
  Bank b;
  std::string out = quiet([&] { b = read_bank(unit, 2, "PXC "); });
  EXPECT_EQ(b.ierr, 1);
  EXPECT_EQ(b.nchan, 0);
  EXPECT_EQ(out,
            " **** ERROR *****\n"
            " Translation of the header record failed. Record read was\n"
            " " + fit("BANK 1 2 1 CONS 1000 5 ESD", 79) + "\n"
            " **** ERROR *****\n\n");
}

TEST_F(RawFile, BanksThatCannotBeRead) {
  int unit = open(all_layouts());
  // The file holds banks 1 to 6 only, so bank 9 is never found.
  Bank b = read_bank(unit, 9, "PXC ");
  EXPECT_EQ(b.ierr, 2);  // the file ends before the bank
  EXPECT_EQ(b.nchan, 0);
  std::string out = quiet([&] { b = read_bank(unit, 1, "PXC ", 5); });
  EXPECT_EQ(b.ierr, 3);  // more points than the caller's arrays hold
  EXPECT_EQ(out, " *** This bank has      12 points; at most       5 can be read ***\n");
  // The refused bank leaves the arrays as they were.
  EXPECT_EQ(b.y[0], -1.0f);

  // Bank 1's record count is -1: reading bank 2 would have to skip it, and the bank list stops
  // there.
  unit = open({"T", "BANK 1 2 -1 CONS 1000 5 0 0", "BANK 2 1 1 CONS 1 1 0 0", " 1     5"}, Form::Rec82, "neg.gsa");
  out = quiet([&] { b = read_bank(unit, 2, "PXC "); });
  EXPECT_EQ(b.ierr, 1);  // refused, not followed backwards
  out = quiet([&] { RAWBNK(unit); });
  EXPECT_NE(out.find("negative: no further banks"), std::string::npos);

  // Factor 150 is not accepted for a Model 6 clock, and the read passes that on as ierr 1.
  unit = open({"T", "BANK 1 2 1 LOG6 1000 150 0 0", " 1     5 1     6"}, Form::Rec82, "log6.gsa");
  out = quiet([&] { b = read_bank(unit, 1, "PNTR"); });
  EXPECT_EQ(b.ierr, 1);  // SETBIN's refusal of the clock factor
}

// The count of points shows however large the header makes it.
TEST_F(RawFile, TooManyPointsShowsTheCount) {
  struct {
    const char* count;
    const char* shown;
  } cases[] = {
      {"12345678", " *** This bank has12345678 points; at most       5 can be read ***\n"},
      {"1000000000", " *** This bank has 1000000000 points; at most       5 can be read ***\n"},
  };
  // An eight-digit count fills its field with no leading blank; a ten-digit count is printed wider
  // instead.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    int unit = open({"T", std::string("BANK 1 ") + c.count + " 1 CONS 1000 5 0 0", " 1     5"});
    Bank b;
    EXPECT_EQ(quiet([&] { b = read_bank(unit, 1, "PXC ", 5); }), c.shown);
    EXPECT_EQ(b.ierr, 3);
    unit_close(unit);
  }
}

TEST_F(RawFile, TimeMapsThatCannotBeUsed) {
  struct {
    const char* header;
    const char* values;
  } cases[] = {
      {"TIME_MAP 1 4000 400 TIME_MAP 100", "       1   10000      10   10060"},  // 1333 ranges
      {"TIME_MAP 1 4 1 TIME_MAP 100", "       1   10000       0   10060"},      // last step 0
      {"TIME_MAP 1 4 1 TIME_MAP 0", "       1   10000      10   10060"},       // no clock width
      {"TIME_MAP 1 2 1 TIME_MAP 100", "       1   10000"},                      // no range at all
  };
  for (const auto& c : cases) {
    // Bank 1 uses time map 1 written after it; only the map's header and values change between
    // cases.
    int unit = open({"T", "BANK 1 2 1 TIME_MAP 1", " 1     5 1     6", c.header, c.values});
    Bank b;
    std::string out = quiet([&] { b = read_bank(unit, 1, "PNTR"); });
    // Each unusable map refuses the bank with ierr 3 and a message naming the map.
    EXPECT_EQ(b.ierr, 3) << c.header << " / " << c.values;
    EXPECT_NE(out.find(" *** Time map   1 cannot be used: "), std::string::npos) << out;
    unit_close(unit);
  }
}

TEST_F(RawFile, MissingDataRecordStopsTheRun) {
  // The header asks for 25 channels in 3 records but only one record of ten slots follows the
  // title and header, so record 4 is missing.
  int unit = open({"T", "BANK 1 25 3 CONS 1000 5 0 0", std_slots(std::vector<std::pair<int, int>>(10, {1, 5}))});
  EXPECT_EXIT(
      {
        dup2(2, 1);  // the stop's lines on standard error, where the death test looks
        read_bank(unit, 1, "PXC ");
      },
      testing::ExitedWithCode(1), "The record requested was     4\n.*error number *-1 on unit *20");
}

}  // namespace
}  // namespace vorn
