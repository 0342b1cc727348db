/*
 * Tests of the record layout writer and reader. Write cases are built with L into an OutList,
 * turned into records by layout_records and joined with newlines, then compared with the expected
 * text. They cover the F, I, E, G and A descriptors, quoted text, '/', repeats, groups and
 * reversion. Reads take one field into a double, float, int or string, or take records one at a
 * time through a callback. Further tests check that overflow is reported and that a bad layout is
 * refused.
 */
#include "lib/base/layout.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace vorn {
namespace {

// One write case: a layout, its values, and the expected text with its records joined by '\n'.
struct W {
  const char* layout;
  OutList values;
  const char* expect;
};

OutList L() { return OutList(); }
// Builds the tail list first, then a new list with the head added first and the tail items copied
// by kind, so items keep argument order; L(1, 2.5) gives Int 1, then Double 2.5.
template <class T, class... R>
OutList L(T v, R... r) {
  OutList o = L(r...);
  OutList n;
  n.add(v);
  for (auto& x : o.items()) {
    switch (x.kind) {
      case OutVal::Int: n.add(static_cast<long long>(x.i)); break;
      // The cast back to float keeps a float item a Float, so the writer still prints it with
      // float precision.
      case OutVal::Float: n.add(static_cast<float>(x.d)); break;
      case OutVal::Double: n.add(x.d); break;
      case OutVal::Text: n.add(x.s); break;
    }
  }
  return n;
}

// Records are separated by '\n' with none after the last, so "(I5/)" with 1 gives "    1\n", and
// no records gives "".
std::string joined(const char* layout, const OutList& v) {
  std::string r;
  bool first = true;
  for (auto& s : layout_records(layout, v)) {
    if (!first) r += '\n';
    r += s;
    first = false;
  }
  return r;
}

TEST(LayoutWrite, EveryDescriptor) {
  const double inf = std::numeric_limits<double>::infinity();
  const W cases[] = {
      // the worked figure and the float-exactness figure
      {"(1PE12.4)", L(0.012345f), "  1.2345E-02"},
      {"(1PE12.4)", L(0.012345), "  1.2345E-02"},
      {"(F10.7)", L(1.5406f), " 1.5405999"},
      {"(F10.7)", L(1.5406), " 1.5406000"},
      // F: Fw.0 writes the point, ties away from zero, leading zero when room, negative zero
      {"(F5.0)", L(3.7f), "   4."},
      {"(F5.0)", L(0.0f), "   0."},
      {"(F5.0)", L(-2.5), "  -3."},
      {"(F6.2)", L(0.125), "  0.13"},
      {"(F6.2)", L(-0.125), " -0.13"},
      {"(F6.2)", L(-0.001), "  0.00"},
      {"(F5.3)", L(0.5), "0.500"},
      {"(F4.3)", L(0.5), ".500"},
      {"(F5.3)", L(-0.5), "-.500"},
      {"(F3.1)", L(12.5), "***"},
      {"(F8.3)", L(1e10), "********"},
      {"(F10.3)", L(12), "    12.000"},
      // I
      {"(I5)", L(42), "   42"},
      {"(I5)", L(-1234), "-1234"},
      {"(I5)", L(123456), "*****"},
      {"(I5.3)", L(7), "  007"},
      {"(I3)", L("ab"), "***"},
      // E and the exponent forms
      {"(E12.4)", L(1.0), "  0.1000E+01"},
      {"(E12.4)", L(-0.012345), " -0.1235E-01"},
      {"(E10.4)", L(1.0), "0.1000E+01"},
      {"(E9.4)", L(1.0), ".1000E+01"},
      {"(E8.4)", L(1.0), "********"},
      {"(E12.4)", L(1e120), "  0.1000+121"},
      {"(E12.4E3)", L(1.0), " 0.1000E+001"},
      {"(E12.4)", L(0.0), "  0.0000E+00"},
      {"(1P,E12.5)", L(123.456), " 1.23456E+02"},
      {"(3E15.6)", L(1.0f, -2.5f, 1e-5f), "   0.100000E+01  -0.250000E+01   0.100000E-04"},
      // G on both sides of its range edges (d = 4: 0.1 up to 10**4)
      {"(G12.4)", L(1.0), "   1.000    "},
      {"(G12.4)", L(0.0), "   0.000    "},
      {"(G12.4)", L(0.09999), "  0.9999E-01"},
      {"(G12.4)", L(0.099996), "  0.1000    "},
      {"(G12.4)", L(0.1), "  0.1000    "},
      {"(G12.4)", L(9999.4), "   9999.    "},
      {"(G12.4)", L(9999.6), "  0.1000E+05"},
      {"(G12.4)", L(-123.456), "  -123.5    "},
      {"(A,1P5G12.4)", L("x", 12345.0, 1.5, 0.01), "x  1.2345E+04   1.500      1.0000E-02"},
      {"(G15.6,I5)", L(3.14159274f, 7), "    3.14159        7"},
      // A
      {"(A5)", L("AB"), "   AB"},
      {"(A2)", L("ABCD"), "AB"},
      {"(A)", L("xyz"), "xyz"},
      {"(2X,A,I3)", L("ab", 5), "  ab  5"},
      // NaN and infinity
      {"(F10.3)", L(std::nan("")), "       NaN"},
      {"(F10.3)", L(inf), "  Infinity"},
      {"(F5.1)", L(-inf), " -Inf"},
      {"(F2.1)", L(inf), "**"},
      // text, '/', repeats, groups, reversion, stopping before an item without a value
      {"('abc')", L(), "abc"},
      {"('x=',I2,' y=',I2)", L(1), "x= 1 y="},
      {"(3I3)", L(1, 2), "  1  2"},
      {"(2I3)", L(1, 2, 3, 4, 5), "  1  2\n  3  4\n  5"},
      {"(A,2(I2,1X))", L("h", 1, 2, 3, 4), "h 1  2\n 3  4"},
      {"(I3/I3)", L(1, 2), "  1\n  2"},
      {"(I5/)", L(1), "    1\n"},
      {"(2(A,F10.4))", L(" a", 1.0, " b", 2.0), " a    1.0000 b    2.0000"},
      {"(1X,'It''s',I2)", L(3), " It's 3"},
      {"(I5)", L(), ""},
  };
  // The layout is printed with a failure so the failing case can be found.
  for (const W& c : cases) EXPECT_EQ(joined(c.layout, c.values), c.expect) << c.layout;
}

TEST(LayoutWrite, VariadicAndArrays) {
  std::vector<int> v = {1, 2, 3};
  EXPECT_EQ(layout_write("(A,3I2)", "n", v), "n 1 2 3");
  float a[2] = {1.5f, 2.5f};
  EXPECT_EQ(layout_write("(2F5.1)", std::span<float>(a)), "  1.5  2.5");
  // Ten values under (9I5) revert: nine go on the first record and the tenth on a second.
  // Replacing all 45 spaces leaves just the nine-field text.
  EXPECT_EQ(layout_write("(9I5)", std::vector<int>(10, 1)), std::string(45, ' ').replace(0, 45, "    1    1    1    1    1    1    1    1    1") + "\n    1");
}

TEST(LayoutRead, Numbers) {
  struct R {
    const char* layout;
    const char* field;
    bool ok;
    double value;
  };
  // Without a point, d places are implied: "  1234" under F6.2 reads as 12.34. Blanks inside a
  // field are dropped, so " 1 2 3" gives 123, which is 1.23. An exponent may be given by E, D or a
  // sign alone. An all-blank field or an empty one reads as 0.
  const R cases[] = {
      {"(F6.2)", "  1234", true, 12.34},
      {"(F6.2)", " 12.5 ", true, 12.5},
      {"(F6.2)", "      ", true, 0},
      {"(F6.2)", "", true, 0},
      {"(F6.2)", "1.5E2 ", true, 150},
      {"(F6.2)", "1.5+2 ", true, 150},
      {"(F6.2)", "1.5D-1", true, 0.15},
      {"(F6.2)", " 1 2 3", true, 1.23},
      {"(F6.2)", "  -.5 ", true, -0.5},
      {"(F6.2)", "abc   ", false, 0},
      {"(F6.2)", "1.2.3 ", false, 0},
      {"(F6.2)", "   -  ", false, 0},
      {"(F6.2)", "  1E  ", false, 0},
      {"(F5.0)", "   25", true, 25},
      {"(E10.3)", "     12345", true, 12.345},
      {"(E10.3)", "    1.0E-2", true, 0.01},
      {"(1P,E10.3)", "     12345", true, 1.2345},
      {"(1P,E10.3)", "  1.0E+01 ", true, 10},
      {"(G10.3)", "     12345", true, 12.345},
      {"(3X,F5.0)", "abc  2.5", true, 2.5},
      {"(F10.0)", "1e400", false, 0},
  };
  for (const R& c : cases) {
    double d = -99;
    bool ok = layout_read(c.layout, c.field, d);
    EXPECT_EQ(ok, c.ok) << c.layout << " '" << c.field << "'";
    // The value is compared only when the read was expected to succeed and did.
    if (c.ok && ok) {
      EXPECT_NEAR(d, c.value, 1e-12) << c.layout << " '" << c.field << "'";
    }
  }
  float f = 0;
  // A float target gets the decimal value rounded to float, the same as the literal 1.5406f.
  ASSERT_TRUE(layout_read("(F10.0)", "1.5406", f));
  EXPECT_EQ(f, 1.5406f);
}

TEST(LayoutRead, IntegersTextAndRecords) {
  struct R {
    const char* field;
    bool ok;
    int value;
  };
  // A point or a letter refuses an integer field, and so does a value too large for int.
  const R cases[] = {{"  12 ", true, 12}, {" 1 2 ", true, 12}, {"  1.5", false, 0},
                     {"     ", true, 0},  {"  -7 ", true, -7}, {"  +7 ", true, 7},
                     {"9999999999", false, 0}, {"12a", false, 0}};
  for (const R& c : cases) {
    int i = -99;
    // Fields longer than five characters are read as I10 so that every character is taken.
    bool ok = layout_read(std::string(strlen(c.field) > 5 ? "(I10)" : "(I5)"), c.field, i);
    EXPECT_EQ(ok, c.ok) << "'" << c.field << "'";
    if (c.ok) {
      EXPECT_EQ(i, c.value) << "'" << c.field << "'";
    }
  }
  std::string two(2, ' '), six(6, ' '), three(3, ' ');
  // A4 into a two-character target keeps the rightmost two; into six characters it pads on the
  // right.
  ASSERT_TRUE(layout_read("(A4)", "ABCD", two));
  EXPECT_EQ(two, "CD");
  ASSERT_TRUE(layout_read("(A4)", "ABCD", six));
  EXPECT_EQ(six, "ABCD  ");
  ASSERT_TRUE(layout_read("(A)", "XY", three));
  EXPECT_EQ(three, "XY ");
  // Both start at 5: the record has only one field, and b comes back 0, read as blank.
  int a = 5, b = 5;
  ASSERT_TRUE(layout_read("(2I3)", "  1", a, b));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);

  std::vector<std::string> recs = {"  1", "  2"};
  std::size_t at = 0;
  InList in;
  in.add(a);
  in.add(b);
  // The callback fills the next record and returns 0, or returns -1 at the end; '/' makes the
  // reader ask for a new record.
  int rc = layout_read_from("(I3/I3)", in, [&](std::string& line) {
    if (at >= recs.size()) return -1;
    line = recs[at++];
    return 0;
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  at = 2;
  // A callback that fails at once makes its -1 the result of the read.
  EXPECT_EQ(layout_read_from("(I3)", in, [&](std::string&) { return -1; }), -1);
}

// A listing may show asterisks; a record must not: the writer tells which values did not fit.
TEST(LayoutWrite, OverflowIsReported) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* layout;
    OutList values;
    bool fits;
    const char* text;  // what is written all the same
  } cases[] = {
      {"(F10.3)", L(999999.999), true, "999999.999"},
      {"(F10.3)", L(1.0e30f), false, "**********"},
      {"(F10.6)", L(-100000.0f), false, "**********"},
      {"(2F10.3)", L(1.0f, 1.0e7f), false, "     1.000**********"},
      {"(F10.3)", L(nan), false, "       NaN"},
      {"(F10.3)", L(-inf), false, " -Infinity"},
      {"(I5)", L(99999), true, "99999"},
      {"(I5)", L(-10000), false, "*****"},
      {"(I5)", L("12"), false, "*****"},  // not of the field's kind
      {"(A,F5.0)", L("**", 9999.0f), true, "**9999."},  // asterisks of a text are that text
      {"(4E15.6)", L(3.0e38f), true, "   0.300000E+39"},
      {"(E7.2)", L(-1.0), false, "*******"},
      {"(2PF12.4)", L(1.0e307), false, "************"},  // the scale makes it overflow
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    // The flag is reset for each case, so a stale true cannot hide a fitting value.
    bool overflow = false;
    EXPECT_EQ(layout_joined(c.layout, c.values, overflow), c.text);
    EXPECT_EQ(overflow, !c.fits);
  }
  EXPECT_TRUE(layout_fits("(F5.0,I3)", 9999.0f, 999));
  // 1000 needs four digits, one more than I3 has.
  EXPECT_FALSE(layout_fits("(F5.0,I3)", 9999.0f, 1000));
}

TEST(Layout, BadLayoutIsRefused) {
  EXPECT_TRUE(layout_valid("(2X,A,4F10.6,A,I4,1X,3A)"));
  EXPECT_TRUE(layout_valid("(1X,I3,1X,A,4F8.5,1X,A,9X,4A,1X,A,I3,1X,3A,/,1X,'U11,U22,U33,U12,U13,U23 =',6F9.5)"));
  EXPECT_FALSE(layout_valid("(I5"));
  EXPECT_FALSE(layout_valid("(Q5)"));
  // Writing with an unbalanced layout ends the process with status 1 and the message "Bad record
  // layout".
  EXPECT_EXIT(layout_write("(I5", 1), ::testing::ExitedWithCode(1), "Bad record layout");
}

}  // namespace
}  // namespace vorn
