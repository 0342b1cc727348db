/*
 * Tests PRSREAL, which reads one number from a text, starting at a 1-based column and stopping at
 * an end column. It takes a count of implied decimals and a default, and sets an error flag. The
 * tests cover the accepted forms, the inputs that are rejected, walking along a line one number at
 * a time, and implied decimals. They also test PRSRFLD, which reads a real from a fixed field of a
 * record.
 */
#include <gtest/gtest.h>

#include "lib/dialog/dialog.h"

namespace vorn {
namespace {

struct RealCase {
  const char* text;
  float value;
};

// Starts at column 1, ends at the text's length and uses no implied decimals. The default of -9
// makes a case that yields no number visible as -9.
float parse(const std::string& text, int& ierr, float defval = -9.0f) {
  int ipos = 1;
  return PRSREAL(text, ipos, static_cast<int>(text.size()), 0, defval, ierr);
}

// An exponent may be marked by E or by its sign alone, so 1.5+2 is 150 and 1.5-3 is 0.0015. A/B is
// a fraction. A sign gives the same value before or after the C letter: C-60 and -C60 both give
// -0.5. Sign-only, point-only and blank texts give the default without an error.
TEST(Prsreal, Forms) {
  const RealCase cases[] = {
      {"1.5E2", 150.0f}, {"1.5e2", 150.0f}, {"1.5+2", 150.0f}, {"1.5-3", 0.0015f}, {"-.5", -0.5f},
      {"3/4", 0.75f},    {"T45", 1.0f},     {"S30", 0.5f},     {"C-60", -0.5f},   {"-C60", -0.5f},
      {"S-30", -0.5f},   {" S30", 0.5f},    {"5E", 5.0f},      {"12", 12.0f},     {"  7", 7.0f},
      {"+", -9.0f},      {".", -9.0f},      {"", -9.0f},       {"   ", -9.0f},    {"2147483648", 2147483648.0f},
  };
  for (const RealCase& c : cases) {
    // Preset to -1 so the test proves PRSREAL writes 0.
    int ierr = -1;
    float v = parse(c.text, ierr);
    EXPECT_EQ(ierr, 0) << c.text;
    // The tolerance scales with the value: at least 1e-6, and about 2147 for 2147483648.
    EXPECT_NEAR(v, c.value, 1e-6f * std::max(1.0f, std::abs(c.value))) << c.text;
  }
}

// Every rejected text must give ierr 1 and the value 0. Examples are a zero divisor, two letter
// prefixes (SC30), a prefix after the digits (12S), a decimal part in a fraction, and a doubled
// point, exponent or sign.
TEST(Prsreal, Errors) {
  const char* const bad[] = {"1/0", "E5", "2*3", "SC30", "12S", "1.5/2", "3/2.5", "1..2", "1E2E3", "1E+2-3",
                             "--1", "S", "x",
                             // Accumulators that would overflow are errors, not wrapped values.
                             "1/99999999999", "1E99999999999",
                             // More digits than any float holds.
                             "1000000000000000000000000000000000000000000"};
  for (const char* t : bad) {
    // Preset to 0 so the test proves PRSREAL sets 1.
    int ierr = 0;
    float v = parse(t, ierr);
    EXPECT_EQ(ierr, 1) << t;
    EXPECT_EQ(v, 0.0f) << t;
  }
}

// ipos is 1-based and is left just past the character that ended each number. The end column 80
// lies beyond the text's 10 characters.
TEST(Prsreal, WalksAlongALineNumberByNumber) {
  std::string line = "1.5, 2 3/4";
  int ipos = 1, ierr = 0;
  EXPECT_FLOAT_EQ(PRSREAL(line, ipos, 80, 0, 0.0f, ierr), 1.5f);
  EXPECT_EQ(ipos, 5);  // past the comma
  EXPECT_FLOAT_EQ(PRSREAL(line, ipos, 80, 0, 0.0f, ierr), 2.0f);
  EXPECT_EQ(ipos, 8);  // past the blank
  EXPECT_FLOAT_EQ(PRSREAL(line, ipos, 80, 0, 0.0f, ierr), 0.75f);
  EXPECT_EQ(ierr, 0);
  // Nothing left: the default, and the column stays inside the text.
  EXPECT_FLOAT_EQ(PRSREAL(line, ipos, 80, 0, 4.0f, ierr), 4.0f);
  EXPECT_EQ(ierr, 0);
}

// With 4 implied decimals, the last four digits of "12345" become decimals, giving 1.2345. A
// point, an exponent or a fraction turns this off.
TEST(Prsreal, ImpliedDecimalsOnlyWithoutPointExponentOrFraction) {
  const struct {
    const char* text;
    float value;
  } cases[] = {{"12345", 1.2345f}, {"1.5", 1.5f}, {"15E1", 150.0f}, {"3/4", 0.75f}};
  for (auto& c : cases) {
    std::string t = c.text;
    int ipos = 1, ierr = 1;
    EXPECT_FLOAT_EQ(PRSREAL(t, ipos, static_cast<int>(t.size()), 4, 0.0f, ierr), c.value) << c.text;
    EXPECT_EQ(ierr, 0);
  }
}

// With 6 the field covers "  12.5", so the 99 later in the record is not read. An all-blank field
// gives 0 with no error.
TEST(Prsrfld, ReadsOnlyItsField) {
  std::string rec = "  12.5  99";
  // Padded to 80 columns like a record.
  rec.resize(80, ' ');
  int ierr = 1;
  EXPECT_FLOAT_EQ(PRSRFLD(rec, 6, ierr), 12.5f);
  EXPECT_EQ(ierr, 0);
  EXPECT_FLOAT_EQ(PRSRFLD(std::string(80, ' '), 10, ierr), 0.0f);
  EXPECT_EQ(ierr, 0);
}

}  // namespace
}  // namespace vorn
