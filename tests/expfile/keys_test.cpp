/*
 * Checks the builders of key prefixes for histograms, phase and histogram pairs, phases and
 * instruments. It also checks that the histogram type list written by WRHSTTYP under " EXPR  NHST
 * " and " EXPR  HTYPn" reads back through RDHSTTYP, and how a missing or bad count is handled.
 */
#include <gtest/gtest.h>

#include "lib/base/text.h"
#include "tests/expfile/fixture.h"

namespace vorn {
namespace {

using test::KeyedFile;
using test::rec;

TEST(Keys, Families) {
  struct Case {
    std::string got, want;
  } cases[] = {{HSTKEY(7), "HST  7"},   {HSTKEY(12), "HST 12"},   {HAPKEY(2, 15), "HAP215"},
               {HAPKEY(1, 2), "HAP1 2"}, {PHSKEY(9), "CRS9  "},    {INSKEY(1), "INS  1"},
               {PHSKEY(10), "CRS*  "},  {HSTKEY(100), "HST **"}};
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(HistogramList, ThirteenHistogramsRoundTrip) {
  KeyedFile f({rec("ZZZZZZZZZZZZ")});
  Array1<std::string> htyp(MAXHST, "    ");
  for (int i = 1; i <= 13; ++i) htyp[i] = i == 2 ? "PXC*" : "PNTR";
  htyp[13] = "PNCD";
  WRHSTTYP(f.unit, 13, htyp);
  auto recs = f.records();
  EXPECT_EQ(test::keyed_value(recs, " EXPR  NHST "), "   13");
  // Twelve types fit in HTYP1, so the thirteenth, PNCD, goes to HTYP2.
  EXPECT_EQ(test::keyed_value(recs, " EXPR  HTYP1"), "  PNTR PXC* PNTR PNTR PNTR PNTR PNTR PNTR PNTR PNTR PNTR PNTR");
  EXPECT_EQ(test::keyed_value(recs, " EXPR  HTYP2"), "  PNCD");

  Array1<std::string> back(MAXHST, "????");
  int n = 0;
  RDHSTTYP(f.unit, n, back);
  EXPECT_EQ(n, 13);
  for (int i = 1; i <= 13; ++i) EXPECT_EQ(back[i], htyp[i]) << i;
  EXPECT_EQ(back[14], "????");  // types beyond the count are not stored

  // A count of 0 blanks HTYP1 but leaves HTYP2 as it was.
  WRHSTTYP(f.unit, 0, htyp);
  recs = f.records();
  EXPECT_EQ(test::keyed_value(recs, " EXPR  NHST "), "    0");
  EXPECT_EQ(test::keyed_value(recs, " EXPR  HTYP1"), "");
  EXPECT_EQ(test::keyed_value(recs, " EXPR  HTYP2"), "  PNCD");  // left for no reader
}

TEST(HistogramList, MissingAndBadCounts) {
  {
    KeyedFile f({rec("ZZZZZZZZZZZZ")});
    Array1<std::string> htyp(MAXHST, "keep");
    int n = 5;
    RDHSTTYP(f.unit, n, htyp);
    // With no count record, n becomes 0 and the array keeps its contents.
    EXPECT_EQ(n, 0);
    EXPECT_EQ(htyp[1], "keep");
  }
  for (const char* count : {"  100", "   -1", "  1x2"}) {
    KeyedFile f({rec(" EXPR  NHST ", count), rec("ZZZZZZZZZZZZ")});
    Array1<std::string> htyp(MAXHST, "    ");
    int n = 0;
    // A count outside the allowed range, a negative count or a count that is not a number stops
    // the program.
    EXPECT_STOP(RDHSTTYP(f.unit, n, htyp), 1, "Histogram count") << count;
  }
}

}  // namespace
}  // namespace vorn
