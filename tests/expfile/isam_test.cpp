/*
 * Tests the keyed record layer of experiment files. It covers exact, prefix and next reads through
 * READEXP and its helpers, deletes that overwrite a record's key with DELETED_KEY, writes that
 * replace a value or append a record, and the sorted index that SORTKEY builds. Each test builds a
 * KeyedFile of 80-column records, a 12-column key followed by a 68-column value, and acts on its
 * unit. It then checks the return codes (0 for found, 1 for not found) and also the raw records
 * read back from the file. The calls share state: a next read continues from the position left by
 * the last exact, prefix or delete call, and each unit's index lives in a slot of ISAMCOM until
 * CLOSEISAM frees it.
 */
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "lib/base/text.h"
#include "tests/expfile/fixture.h"

namespace vorn {
namespace {

using test::KeyedFile;
using test::rec;

// Each key fills 12 columns. DESCR sorts before VERSION because its sixth column is a blank where
// VERSION has 'V', and LAST sorts after every other key in this file.
const std::string DESCR = "      DESCR ", VERSION = "     VERSION", LAST = "ZZZZZZZZZZZZ";

TEST(KeyedRead, NextReadsFollowKeyOrderNotFileOrder) {
  // The records are written out of key order, so the order of the next reads can only come from
  // the index.
  KeyedFile f({rec(LAST, "  Last"), rec(DESCR, "  Title"), rec(VERSION, "    6")});
  // READEXP fills the value up to the caller's length, so 68 blanks take a whole value.
  std::string v(68, ' ');
  ASSERT_EQ(READEXP(f.unit, DESCR, v), 0);
  EXPECT_EQ(trim_right(v), "  Title");
  std::vector<std::string> seen;
  std::string key(12, ' ');
  // A blank key asks for the record after the current position, and READEXP writes that record's
  // key back into key. The key is reset to blanks after each call so the next call again asks for
  // the following record instead of looking up the key it just got.
  while (READEXP(f.unit, key, v) == 0) {
    seen.push_back(key);
    key = blanks(12);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{VERSION, LAST}));
  EXPECT_EQ(key, blanks(12));  // after the last record KEY stays blank
  // A failed next read leaves the value blank.
  EXPECT_TRUE(is_blank(v));
  EXPECT_EQ(READEXP(f.unit, VERSION, v), 0);  // and an exact read works again
  EXPECT_EQ(cols(v, 1, 5), "    6");
}

// A key shorter than 12 columns matches as a prefix, and the value returned starts in the column
// after the prefix. For example, "HST  1" has 6 columns, so columns 7 to 74 are returned; "CRS"
// gives columns 4 to 71; a full 12-column key gives the ordinary value in columns 13 to 80.
TEST(KeyedRead, PrefixReadsReturnTheColumnsAfterThePrefix) {
  std::string hist = rec("HST  1 CHANS", "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!@#$%^");
  std::string phase = rec("CRS1    PNAM", "Quartz phase one");
  KeyedFile f({hist, phase});
  struct Case {
    std::string prefix;
    int from, to;
    const std::string& line;
  } cases[] = {{"HST  1", 7, 74, hist}, {"CRS", 4, 71, phase}, {"HST  1 CHANS", 13, 80, hist}};
  for (const Case& c : cases) {
    std::string v(68, ' ');
    ASSERT_EQ(READEXP(f.unit, std::string_view(c.prefix), v), 0) << c.prefix;
    EXPECT_EQ(v, cols(c.line, c.from, c.to)) << c.prefix;
  }
  // A 5-column buffer gets columns 7 to 11 of the record: the blank after the "1" and then "CHAN".
  std::string shortv(5, ' ');
  EXPECT_EQ(READEXP(f.unit, "HST  1", shortv), 0);
  EXPECT_EQ(shortv, " CHAN");  // cut to the caller's length
  // An empty buffer comes back as 68 blanks on a miss, so the value length is at least 68 whatever
  // the caller passed.
  std::string v;
  EXPECT_EQ(READEXP(f.unit, "HST  2", v), 1);
  EXPECT_EQ(v, blanks(68));

  // The explicit prefix search gives the whole key and the value proper.
  std::string key;
  // find_prefix returns the whole matched key, not the columns after the prefix.
  ASSERT_EQ(find_prefix(f.unit, "CRS1", key, v), 0);
  EXPECT_EQ(key, "CRS1    PNAM");
  EXPECT_EQ(trim_right(v), "Quartz phase one");
}

TEST(KeyedDelete, DeletedRecordsAreSkippedAndStayUntilTheRewrite) {
  KeyedFile f({rec(DESCR, "  T"), rec("CRS1    PNAM", "one"), rec("CRS2    PNAM", "two"), rec(LAST)});
  // A value of exactly "DELETE" turns the call into a delete of the record it names. The buffer is
  // left as it was.
  std::string del = "DELETE";
  ASSERT_EQ(READEXP(f.unit, "CRS1    PNAM", del), 0);
  EXPECT_EQ(del, "DELETE");
  std::string v, key;
  // The deleted record is out of reach of exact reads. A next read from DESCR skips it and lands
  // on CRS2.
  EXPECT_EQ(read_exact(f.unit, "CRS1    PNAM", v), 1);
  ASSERT_EQ(read_exact(f.unit, DESCR, v), 0);
  ASSERT_EQ(read_next(f.unit, key, v), 0);
  EXPECT_EQ(key, "CRS2    PNAM");
  auto recs = f.records();
  ASSERT_EQ(recs.size(), 4u);
  // On disk the record keeps its place, so the count stays 4. Its key becomes DELETED_KEY and its
  // value becomes blanks.
  EXPECT_EQ(recs[1], DELETED_KEY + blanks(68));

  // A prefix delete removes the record the prefix finds, whatever follows the prefix.
  EXPECT_EQ(delete_prefix(f.unit, "CRS"), 0);
  EXPECT_EQ(read_prefix(f.unit, "CRS", v), 1);
  EXPECT_EQ(f.records()[2], DELETED_KEY + blanks(68));

  // Writing a deleted key again adds a record at the end; the dead one stays.
  WRITEXP(f.unit, "CRS1    PNAM", "again");
  recs = f.records();
  ASSERT_EQ(recs.size(), 5u);
  EXPECT_EQ(recs[1], DELETED_KEY + blanks(68));
  EXPECT_EQ(recs[4], rec("CRS1    PNAM", "again") + blanks(63));
  ASSERT_EQ(read_exact(f.unit, "CRS1    PNAM", v), 0);
  EXPECT_EQ(trim_right(v), "again");
}

// A 68-column buffer that holds "DELETE" followed by blanks is an ordinary read. Only a 6-column
// buffer holding "DELETE" deletes.
TEST(KeyedDelete, OnlyASixCharacterDeleteDeletes) {
  KeyedFile f({rec(DESCR, "DELETE"), rec(LAST)});
  std::string longer = fit("DELETE", 68);
  ASSERT_EQ(READEXP(f.unit, DESCR, longer), 0);  // an ordinary read of the value
  EXPECT_EQ(trim_right(longer), "DELETE");
  std::string v;
  EXPECT_EQ(read_exact(f.unit, DESCR, v), 0);
  std::string six = "DELETE";
  EXPECT_EQ(READEXP(f.unit, DESCR, six), 0);
  EXPECT_EQ(read_exact(f.unit, DESCR, v), 1);
  // The second delete finds no live DESCR record and returns 1.
  EXPECT_EQ(READEXP(f.unit, DESCR, six), 1);  // nothing left to delete
}

// Dead records and records with a blank key are left out of the index but stay in the file.
TEST(KeyedIndex, DeadAndBlankKeyedRecordsAreInvisibleButKept) {
  const std::vector<std::string> lines = {rec(DESCR, "  T"), rec(DELETED_KEY), rec("", "blank key value"),
                                          rec("CRS1    PNAM", "p"), rec(LAST)};
  KeyedFile f(lines);
  std::string key, v;
  std::vector<std::string> seen;
  ASSERT_EQ(read_exact(f.unit, DESCR, v), 0);
  while (read_next(f.unit, key, v) == 0) seen.push_back(key);
  EXPECT_EQ(seen, (std::vector<std::string>{"CRS1    PNAM", LAST}));
  // A blank 12-column key cannot be found by an exact read.
  EXPECT_EQ(read_exact(f.unit, blanks(12), v), 1);

  // A new key goes after the last record; every record keeps its content.
  WRITEXP(f.unit, "CRS2    PNAM", "q");
  auto recs = f.records();
  ASSERT_EQ(recs.size(), 6u);
  // fit pads each original line to 80 columns, so every record must be unchanged byte for byte,
  // including the dead and blank-keyed ones.
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(recs[i], fit(lines[i], 80)) << i;
  EXPECT_EQ(recs[5], fit(rec("CRS2    PNAM", "q"), 80));
}

TEST(KeyedWrite, ValuesUpToSixtyEightCharacters) {
  KeyedFile f({rec(LAST)});
  WRITEXP(f.unit, "CRS1    PNAM", "");
  WRITEXP(f.unit, "CRS1    PTYP", std::string(68, 'x') + "   ");  // trailing blanks are not the value
  std::string withnul = "ab";
  withnul += '\0';
  WRITEXP(f.unit, "CRS1    NUL ", withnul);
  auto recs = f.records();
  ASSERT_EQ(recs.size(), 4u);
  EXPECT_EQ(recs[1], "CRS1    PNAM" + blanks(68));
  EXPECT_EQ(recs[2], "CRS1    PTYP" + std::string(68, 'x'));
  EXPECT_EQ(recs[3], fit("CRS1    NUL ab", 80));
  for (const char* line : {"PROGRAMMER ERROR \\*\\*\\*\\*  String length greater than 68 characters",
                           "The string length is  69", "KEYVAL : CRS1    LONG", "String : y{69}",
                           "STOP \\*\\*\\*\\*\\* PROGRAMMER error detected in WRITEXP"})
    EXPECT_STOP(WRITEXP(f.unit, "CRS1    LONG", std::string(69, 'y')), 1, line);
  EXPECT_EQ(f.records().size(), 4u);
}

// A value of nothing but NULs is an empty value: no NUL reaches the file.
TEST(KeyedWrite, ValueOfNulsIsBlank) {
  KeyedFile f({rec(LAST)});
  WRITEXP(f.unit, "CRS1    NUL ", std::string(3, '\0'));
  auto recs = f.records();
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[1], "CRS1    NUL " + blanks(68));
}

TEST(KeyedIndex, EqualKeysAreOrderedByTheGapSort) {
  // 40 records: gaps 11, 3, 1. The first pass exchanges record 1 ("Z") with record 12 (the
  // second "A"), which thereby comes before the first "A" (record 2) for good.
  std::vector<std::string> lines(40);
  for (int i = 0; i < 40; ++i) lines[static_cast<std::size_t>(i)] = rec(layout_write("(A,I2.2)", "B", i), "filler");
  lines[0] = rec("Z", "last");
  lines[1] = rec("A", "record 2");
  lines[11] = rec("A", "record 12");
  KeyedFile f(lines);
  std::string v, key;
  // An exact read returns the first "A" in index order. By the gap sort's exchanges that is record
  // 12.
  ASSERT_EQ(read_exact(f.unit, "A", v), 0);
  EXPECT_EQ(trim_right(v), "record 12");
  ASSERT_EQ(read_next(f.unit, key, v), 0);
  EXPECT_EQ(trim_right(v), "record 2");
  // Writing the key replaces the first of them only.
  WRITEXP(f.unit, "A", "replaced");
  // The write goes to record 12 because it comes first in the index. Record 2 keeps its value.
  EXPECT_EQ(trim_right(f.records()[11]), "A           replaced");
  EXPECT_EQ(trim_right(f.records()[1]), "A           record 2");
}

TEST(KeyedIndex, SortkeySortsLargeLists) {
  const int n = 30000;
  Array1<std::string> keys(n);
  std::mt19937 rng(7);
  // The keys are drawn from 100000 values for 30000 entries, so equal keys are likely.
  for (int i = 1; i <= n; ++i) keys[i] = layout_write("(A,I8)", "CRS1", static_cast<int>(rng() % 100000));
  Array1<int> indx(n);
  SORTKEY(keys, indx, n);
  // Each position in indx is counted, so besides being in order the result must be a permutation
  // of 1 to n, each entry exactly once.
  std::vector<int> seen(n + 1, 0);
  for (int p = 1; p <= n; ++p) {
    ++seen[static_cast<std::size_t>(indx[p])];
    if (p > 1) {
      ASSERT_LE(keys[indx[p - 1]], keys[indx[p]]) << p;
    }
  }
  for (int e = 1; e <= n; ++e) ASSERT_EQ(seen[static_cast<std::size_t>(e)], 1);
}

// The diminishing-increment sort as written, the oracle for the order of equal keys.
std::vector<int> reference_sort(const std::vector<std::string>& keys) {
  // The gaps run n, then (gap/div)*2+1, with div 8 until a gap of 15 appears and 4 after that. For
  // n = 40 the gaps are 11, 3 and 1. A gap of 15 is followed by 15/4*2+1 = 7. The loop ends when
  // it reaches the top with a gap of 1, so the pass with gap 1 always runs once unless n is 1.
  const int n = static_cast<int>(keys.size());
  std::vector<int> ix(static_cast<std::size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) ix[static_cast<std::size_t>(i)] = i;
  // key(j) is the key of the entry now at list position j. ix holds 1-based entry numbers, and
  // keys is indexed from 0.
  auto key = [&](int j) -> const std::string& { return keys[static_cast<std::size_t>(ix[static_cast<std::size_t>(j)] - 1)]; };
  for (int gap = n, div = 8;;) {
    if (gap == 15) div = 4;
    if (gap == 1) break;
    gap = (gap / div) * 2 + 1;
    for (int i = 1; i <= n - gap; ++i)
      for (int j = i; j > 0 && key(j) > key(j + gap); j -= gap)
        std::swap(ix[static_cast<std::size_t>(j)], ix[static_cast<std::size_t>(j + gap)]);
  }
  // The result is the 1-based entry numbers in sorted order, without the unused slot 0.
  return std::vector<int>(ix.begin() + 1, ix.end());
}

TEST(KeyedIndex, SortkeyGivesTheOrderOfTheWrittenSort) {
  std::mt19937 rng(11);
  std::vector<std::vector<std::string>> lists(3);
  // The three lists are all distinct and shuffled, random with many repeats (5000 draws from 900
  // values), and already sorted with repeats.
  for (int i = 0; i < 5000; ++i) lists[0].push_back(layout_write("(A,I8)", "CRS1", i));  // no two alike
  std::shuffle(lists[0].begin(), lists[0].end(), rng);
  for (int i = 0; i < 5000; ++i) lists[1].push_back(layout_write("(A,I8)", "CRS1", static_cast<int>(rng() % 900)));
  lists[2] = lists[1];
  std::sort(lists[2].begin(), lists[2].end());  // in order, with equal keys
  for (const auto& list : lists) {
    const int n = static_cast<int>(list.size());
    Array1<std::string> keys(n);
    for (int i = 1; i <= n; ++i) keys[i] = list[static_cast<std::size_t>(i - 1)];
    Array1<int> indx(n);
    SORTKEY(keys, indx, n);
    // The whole index must match the oracle, including where equal keys land, not only the
    // sortedness.
    EXPECT_EQ(std::vector<int>(indx.data(), indx.data() + n), reference_sort(list));
  }
}

TEST(KeyedIndex, TwoSlotsAndClosing) {
  KeyedFile a({rec(LAST)}, "A.EXP", 20);
  KeyedFile b({rec(LAST)}, "B.EXP", 21);
  std::string v;
  EXPECT_EQ(read_exact(a.unit, LAST, v), 0);
  EXPECT_EQ(read_exact(b.unit, LAST, v), 0);
  // Both units hold slots. A third unit that needs an index stops the program.
  EXPECT_TRUE(TESTISAM(a.unit));
  EXPECT_STOP(
      {
        unit_open(22, a.file("C.EXP"), FileStatus::New, Access::Direct, 82);
        read_exact(22, LAST, v);
      },
      1, "No more ISAM style files can be opened");
  // "DELETE" frees the slot and also removes the file.
  CLOSEISAM(b.unit, "DELETE");
  EXPECT_FALSE(TESTISAM(b.unit));
  EXPECT_FALSE(test::exists(b.path()));
  CLOSEISAM(b.unit, "KEEP");  // a unit without a slot: nothing happens
}

TEST(KeyedIndex, MoreRecordsThanTheIndexHoldsStop) {
  std::vector<std::string> lines;
  for (int i = 1; i <= ISAM_MAXREC + 1; ++i) lines.push_back(rec(layout_write("(A,I8)", "K", i)));
  KeyedFile f(lines);
  std::string v;
  // The index is built on the first read, so the read is where the overflow stops the program.
  EXPECT_STOP(read_exact(f.unit, LAST, v), 1, "More than 30000 records");
}

TEST(KeyedFatal, StpbadkeyNamesTheKeyAndFails) {
  // The key passed is 14 characters with a NUL in column 13. The message must show only the 12
  // columns before the NUL.
  EXPECT_STOP(STPBADKEY(20, std::string("CRS1  SG SYM\0 ", 14), 1), 1, " ISAM record with KEY = \"CRS1  SG SYM\" has problems\\.");
}

// The lookup beside the sorted list must agree with a scan of the list, as the list is kept:
// random writes, deletes, exact, prefix and next reads against a plain model of it.
TEST(KeyedIndex, LookupAgreesWithAScanOfTheList) {
  // The model numbers entries from 1 in keys and keeps the index order in list. cur is the 1-based
  // list position of the last read, with 0 meaning no read yet. find returns the first list
  // position whose key starts with k, or 0 if none does.
  struct Model {
    std::vector<std::string> keys;  // entry order
    std::vector<int> list;          // entry numbers in list order
    std::map<std::string, std::string> values;
    int cur = 0;
    int find(const std::string& k) const {
      for (std::size_t p = 0; p < list.size(); ++p)
        if (keys[static_cast<std::size_t>(list[p])].compare(0, k.size(), k) == 0) return static_cast<int>(p) + 1;
      return 0;
    }
  } m;
  std::vector<std::string> lines;
  std::mt19937 rng(11);
  // A key is "CRS", a digit from 0 to 2, "  AT" and a 3-column number below 60, padded to 12.
  // There are only 180 possible keys, so writes often hit an existing key.
  auto random_key = [&] { return fit(layout_write("(A,I1,A,I3)", "CRS", static_cast<int>(rng() % 3), "  AT", static_cast<int>(rng() % 60)), 12); };
  for (int i = 0; i < 50; ++i) lines.push_back(random_key() + "v");
  KeyedFile f(lines);
  std::string v;
  // No record starts with "x", so the read misses. It still makes the index be built, so the model
  // can be copied from it.
  read_exact(f.unit, "x", v);  // builds the index
  {
    // Only two slots exist, so the unit's slot is whichever of the two holds it.
    auto& s = ISAMCOM.slot[0].UNITS == f.unit ? ISAMCOM.slot[0] : ISAMCOM.slot[1];
    // The slot's keys are copied by physical entry and its list by index position. The blank
    // string added at the front makes entry numbers work as 0-based indices of m.keys.
    for (int e = 1; e <= s.NPHYS; ++e) m.keys.push_back(s.KEYS[e]);
    m.keys.insert(m.keys.begin(), "");  // entries from 1
    for (int p = 1; p <= s.NREC; ++p) m.list.push_back(s.INDX[p]);
  }
  for (int step = 0; step < 4000; ++step) {
    int op = static_cast<int>(rng() % 4);
    if (step < 1000 && op == 1) op = 2;  // no delete yet: lookups search the list itself
    std::string k = random_key();
    if (op == 0) {  // write
      WRITEXP(f.unit, k, "w");
      // A write to an existing key replaces its value and leaves the list alone. A new key gets a
      // new entry at the end, and the model walks back from the end of the list past every larger
      // key, dead entries included, and inserts the key there.
      if (m.find(k) == 0) {
        m.keys.push_back(k);
        int e = static_cast<int>(m.keys.size()) - 1;
        std::size_t j = m.list.size();
        m.list.push_back(0);
        while (j > 0 && k < m.keys[static_cast<std::size_t>(m.list[j - 1])]) {
          m.list[j] = m.list[j - 1];
          --j;
        }
        m.list[j] = e;
      }
    } else if (op == 1) {  // delete by prefix
      // The 9th column is always blank, because the number is below 100. So this prefix covers
      // every key with the same digit after "CRS", and the delete takes the first of them in list
      // order.
      std::string p = k.substr(0, 9);
      int pos = m.find(p);
      EXPECT_EQ(delete_prefix(f.unit, p), pos > 0 ? 0 : 1);
      if (pos > 0) m.keys[static_cast<std::size_t>(m.list[static_cast<std::size_t>(pos - 1)])] = DELETED_KEY;
      // After a delete or a prefix read, the cursor rests on the found position. On a miss it
      // rests at the end of the list, so the next read finds nothing.
      m.cur = pos > 0 ? pos : static_cast<int>(m.list.size());
    } else if (op == 2) {  // prefix read
      // The 10th column is the tens digit of the number, or a blank for numbers below 10. This
      // narrows the prefix to one group of ten.
      std::string p = k.substr(0, 10), got;
      int pos = m.find(p);
      EXPECT_EQ(read_prefix(f.unit, p, got), pos > 0 ? 0 : 1) << p;
      m.cur = pos > 0 ? pos : static_cast<int>(m.list.size());
    } else {  // next read
      std::string key;
      int n = static_cast<int>(m.list.size());
      int rc = read_next(f.unit, key, v);
      std::string want;
      // A next read steps past dead entries. If it ends on a dead entry or is already at the end,
      // it must return 1 and the cursor stays on the last position.
      if (m.cur < n) {
        ++m.cur;
        while (m.cur < n && m.keys[static_cast<std::size_t>(m.list[static_cast<std::size_t>(m.cur - 1)])] == DELETED_KEY) ++m.cur;
        want = m.keys[static_cast<std::size_t>(m.list[static_cast<std::size_t>(m.cur - 1)])];
        if (want == DELETED_KEY) want.clear();
      } else {
        m.cur = n;
      }
      EXPECT_EQ(rc, want.empty() ? 1 : 0) << step;
      if (!want.empty()) {
        EXPECT_EQ(key, want) << step;
      }
    }
  }
  // New keys took the places the walk from the end gives them, deleted entries included.
  auto& s = ISAMCOM.slot[0].UNITS == f.unit ? ISAMCOM.slot[0] : ISAMCOM.slot[1];
  ASSERT_EQ(s.NREC, static_cast<int>(m.list.size()));
  for (int p = 1; p <= s.NREC; ++p) EXPECT_EQ(s.INDX[p], m.list[static_cast<std::size_t>(p - 1)]) << p;
}

// A record length of 256 is given as 1024.
TEST(KeyedMisc, RecordLengthOfUnformattedFiles) { EXPECT_EQ(CNVRECL(256), 1024); }

}  // namespace
}  // namespace vorn
