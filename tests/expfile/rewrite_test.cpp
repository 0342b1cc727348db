/*
 * Tests REWRTEXP, which writes the live records of an experiment file again in key order and then
 * keeps the old file as the next numbered .Onn backup or deletes it. It also tests NXTHSTRY's
 * history numbering, RCVEXP's repair of files in other record forms, the hexadecimal helpers and
 * RENFIL. Many checks look at the directory after the call: the rewrite builds its output under a
 * name starting "ABC.EXP.new-", and that file must never be left behind. Write failures are
 * injected to show the experiment file is either the old one or the complete new one.
 */
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "lib/base/text.h"
#include "lib/dialog/dialog.h"
#include "tests/expfile/fixture.h"

namespace vorn {
namespace {

using test::KeyedFile;
using test::rec;

const std::string DESCR = "      DESCR ", VERSION = "     VERSION", LAST = "ZZZZZZZZZZZZ";

// MIXED has records out of key order, one dead record, one with a blank key and one whose key
// sorts before the title. Only five of its seven records are live.
const std::vector<std::string> MIXED = {rec(LAST, "  Last EXP file record"), rec("CRS1    PNAM", "quartz"),
                                        rec(DESCR, "  A title"),      rec(VERSION, "    6"),
                                        rec(DELETED_KEY),             rec("", "no key"),
                                        rec("      ABC   ", "before the title")};

// Whether a rewrite's new file (ABC.EXP.new- and its inode number) is left in the directory.
bool new_file_left(const std::string& dir) {
  // rfind from position 0 tests only whether the name starts with the prefix.
  for (const std::string& n : test::files_in(dir))
    if (n.rfind("ABC.EXP.new-", 0) == 0) return true;
  return false;
}

TEST(Rewrite, LiveRecordsInKeyOrderAndTheOldFileAsBackup) {
  KeyedFile f(MIXED);
  const std::string before = test::read_file(f.path());
  REWRTEXP(f.unit, "KEEP");
  auto recs = f.records();
  std::vector<std::string> keys;
  for (auto& r : recs) keys.push_back(r.substr(0, 12));
  // Every live record, one that sorts before the title included.
  EXPECT_EQ(keys, (std::vector<std::string>{"      ABC   ", DESCR, VERSION, "CRS1    PNAM", LAST}));
  EXPECT_EQ(recs[0], fit(rec("      ABC   ", "before the title"), 80));
  EXPECT_EQ(recs[2], fit(rec(VERSION, "    6"), 80));  // the file's own version record
  // The backup holds the old file byte for byte.
  EXPECT_EQ(test::read_file(f.file("ABC.O01")), before);
  EXPECT_FALSE(new_file_left(f.file("")));
  std::string v;
  // The rewrite leaves the unit open on the same path, so reads go on working.
  ASSERT_EQ(read_exact(f.unit, "CRS1    PNAM", v), 0);  // open again under the same name
  EXPECT_EQ(trim_right(v), "quartz");

  REWRTEXP(f.unit, "DELETE");
  EXPECT_FALSE(test::exists(f.file("ABC.O02")));
  // A rewrite with "DELETE" makes no backup, and rewriting records already in order gives the same
  // records.
  EXPECT_EQ(f.records(), recs);
}

TEST(Rewrite, OfEqualKeysTheOneReadsSeeIsKept) {
  KeyedFile f({rec(DESCR, "  T"), rec(VERSION, "    6"), rec("CRS1    PNAM", "first"),
               rec("CRS1    PNAM", "second"), rec(LAST)});
  std::string v;
  // Of two equal keys, the read sees the one first in index order.
  ASSERT_EQ(read_exact(f.unit, "CRS1    PNAM", v), 0);
  const std::string seen = v;
  REWRTEXP(f.unit, "KEEP");
  auto recs = f.records();
  // The other one is dropped, leaving 4 records.
  ASSERT_EQ(recs.size(), 4u);
  EXPECT_EQ(test::keyed_value(recs, "CRS1    PNAM"), trim_right(seen));
}

// The copy writes each value as a write of it would: trailing NULs are not part of a value.
TEST(Rewrite, ValuesAreCopiedAsWritten) {
  using namespace std::string_literals;
  struct Case {
    std::string stored, copied;
  } cases[] = {{"quartz", "quartz"}, {"ab\0\0"s, "ab"}, {"a\0b\0 "s, "a\0b"s}, {"\0\0"s, ""}};
  for (const Case& c : cases) {
    KeyedFile f({rec(DESCR, "  T"), rec(VERSION, "    6"), rec("CRS1    PNAM", c.stored), rec(LAST)});
    REWRTEXP(f.unit, "DELETE");
    auto recs = f.records();
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(recs[2], fit(rec("CRS1    PNAM", c.copied), 80)) << c.copied;
  }
}

TEST(Rewrite, BackupNumberIsOneAboveTheHighest) {
  struct Case {
    std::vector<std::string> existing;
    std::string next;
  } cases[] = {{{}, "ABC.O01"},
               {{"ABC.O01", "ABC.O02", "ABC.O03"}, "ABC.O04"},
               {{"ABC.O07"}, "ABC.O08"},
               {{"ABC.O0A", "ABC.O09"}, "ABC.O0B"},
               {{"ABC.O0F", "ABC.OFE"}, "ABC.OFF"}};
  for (const Case& c : cases) {
    KeyedFile f(MIXED);
    for (auto& e : c.existing) test::write_file(f.file(e), "old backup");
    REWRTEXP(f.unit, "KEEP");
    EXPECT_TRUE(test::exists(f.file(c.next))) << c.next;
    // The existing backups are never overwritten.
    for (auto& e : c.existing) EXPECT_EQ(test::read_file(f.file(e)), "old backup") << e;
  }
}

TEST(Rewrite, NoBackupNumberLeftStopsWithTheFileUnchanged) {
  KeyedFile f(MIXED);
  test::write_file(f.file("ABC.OFF"), "old backup");
  const std::string before = test::read_file(f.path());
  // OFF is the highest number, so no backup name is left. The program stops before the file is
  // touched and leaves no new file.
  EXPECT_STOP(REWRTEXP(f.unit, "KEEP"), 1, "No backup number is left");
  EXPECT_EQ(test::read_file(f.path()), before);
  EXPECT_FALSE(new_file_left(f.file("")));
}

// ABC.NEW may be a user's file: the rewrite builds its new file under a name of its own.
TEST(Rewrite, AFileNamedNewIsNeitherUsedNorRemoved) {
  KeyedFile f(MIXED);
  std::vector<std::string> stale(20, rec("CRS9    PNAM", "stale"));
  // The 20 stale records in ABC.NEW must neither appear in the result nor be lost.
  test::write_keyed(f.file("ABC.NEW"), stale);
  const std::string kept = test::read_file(f.file("ABC.NEW"));
  REWRTEXP(f.unit, "DELETE");
  EXPECT_EQ(f.records().size(), 5u);
  EXPECT_EQ(test::read_file(f.file("ABC.NEW")), kept);
}

// The rewrite that keeps a file of version 0 as a backup comes before its conversion: the copy
// must not say that it has been converted.
TEST(Rewrite, AFileWithoutALayoutVersionStaysWithoutOne) {
  KeyedFile f({rec(DESCR, "  T"), rec(" EXPR  NATYP", "    1"), rec(LAST)});
  REWRTEXP(f.unit, "KEEP");
  // No VERSION record is added when the source has none.
  EXPECT_EQ(test::keyed_value(f.records(), VERSION), "<missing>");
}

TEST(Rewrite, AFileWithoutTitleIsNotCopied) {
  KeyedFile f({rec(VERSION, "    6"), rec(LAST, "  Last EXP file record")});
  const std::string before = test::read_file(f.path());
  // A file with no DESCR title record stops the program. The file is unchanged, and there is no
  // new file and no backup.
  EXPECT_STOP(REWRTEXP(f.unit, "KEEP"), 1, "FATAL ERROR - copy of experiment file failed");
  EXPECT_EQ(test::read_file(f.path()), before);
  EXPECT_FALSE(new_file_left(f.file("")));
  EXPECT_FALSE(test::exists(f.file("ABC.O01")));
}

// A write that fails anywhere in a rewrite leaves the experiment file whole: either the old one
// untouched with no backup, or the new one with the old one as its backup.
TEST(Rewrite, FailedWriteKeepsTheFileOrItsBackupWhole) {
  std::vector<std::string> lines = MIXED;
  // The 30 histogram records plus the five live MIXED records give the 35 expected below. They
  // also give the rewrite enough writes for a failure to land at many points.
  for (int i = 1; i <= 30; ++i) lines.push_back(rec(layout_write("(A,I2,A)", "HST ", i, "  HNAM"), "bank"));
  for (const char* disp : {"KEEP", "DELETE"}) {
    bool failed_once = false, succeeded = false;
    // Each pass lets n writes through and fails the next one, with n rising until one pass
    // succeeds. The test then demands at least one failed pass as well as a success.
    for (int n = 1; !succeeded && n < 60; ++n) {
      test::TempDir d;
      const std::string exp = d.file("ABC.EXP");
      test::write_keyed(exp, lines);
      const std::string before = test::read_file(exp);
      EXPECT_EXIT(
          {
            dup2(2, 1);
            int u = 20;
            unit_open(u, exp, FileStatus::Old, Access::Direct, 82);
            units_fail_write_after(n);
            REWRTEXP(u, disp);
            units_fail_write_after(0);
            std::exit(0);
          },
          [](int st) { return WIFEXITED(st) && (WEXITSTATUS(st) == 0 || WEXITSTATUS(st) == 1); }, "");
      const bool has_backup = test::exists(d.file("ABC.O01"));
      EXPECT_FALSE(new_file_left(d.path())) << disp << " write " << n;
      // An unchanged file means the failure came before the swap, so no backup may exist.
      // Otherwise the new file must be complete, and with "KEEP" the backup must hold the old
      // bytes.
      if (test::read_file(exp) == before) {
        failed_once = true;
        EXPECT_FALSE(has_backup) << disp << " write " << n;
      } else {
        succeeded = true;
        auto recs = test::read_keyed(exp);
        EXPECT_EQ(recs.size(), 35u) << n;
        if (std::string(disp) == "KEEP") {
          EXPECT_EQ(test::read_file(d.file("ABC.O01")), before) << n;
        }
      }
    }
    EXPECT_TRUE(failed_once && succeeded) << disp;
  }
}

TEST(History, NextNumberAndTheLastRecord) {
  struct Case {
    std::vector<std::string> history;
    int next;
    std::string printed;
  } cases[] = {
      {{}, 1, ""},
      {{rec("    HSTRY  9", " DOVRALT x"), rec("    HSTRY 41", " DOVRALT Linux  Bombed")}, 42,
       " The last history record is :\n" + fit("     HSTRY 41 DOVRALT Linux  Bombed", 81) + "\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = {rec(DESCR, "  T"), rec(VERSION, "    6"), rec("  GNLS CDAT1", "  MXCY  3"),
                                      rec(LAST)};
    lines.insert(lines.end(), c.history.begin(), c.history.end());
    KeyedFile f(lines);
    int n = 0;
    ::testing::internal::CaptureStdout();
    NXTHSTRY(f.unit, 6, n);
    // Unit output is flushed before the captured text is taken, so all of it is caught.
    unit_flush_stdout();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed);
    EXPECT_EQ(n, c.next);
  }
}

TEST(History, RunNineHundredNinetyNineIsTheLast) {
  KeyedFile f({rec(DESCR, "  T"), rec(VERSION, "    6"), rec("    HSTRY999", " DOVRALT"), rec(LAST)});
  int n = 0;
  // 999 is the highest run number, so a file that already has it stops the program.
  EXPECT_STOP(NXTHSTRY(f.unit, 6, n), 1, "The history is full");
}

// A file stored in another record form is converted to 82-byte records; the file as it was is
// kept under .CRP, and an earlier .CRP is never replaced.
TEST(Repair, OtherRecordFormsBecomeKeyedRecords) {
  const std::string a = fit("      DESCR   T", 80), b = fit("ZZZZZZZZZZZZ  Last EXP file record", 80);
  struct Case {
    const char* form;
    std::string data;
  } cases[] = {{"80-byte records", a + b}, {"lines", a.substr(0, 20) + "\n" + b + "\r\n"}};
  for (const Case& c : cases) {
    test::TempDir d;
    test::write_file(d.file("ABC.EXP"), c.data);
    int ierr = -1;
    ::testing::internal::CaptureStdout();
    // RCVEXP takes the name without its extension and the length of that name.
    RCVEXP(d.file("ABC"), static_cast<int>(d.file("ABC").size()), ierr);
    unit_flush_stdout();
    EXPECT_NE(::testing::internal::GetCapturedStdout().find(" Conversion complete"), std::string::npos);
    EXPECT_EQ(ierr, 0) << c.form;
    EXPECT_EQ(test::read_keyed(d.file("ABC.EXP")), (std::vector<std::string>{a, b})) << c.form;
    // The .CRP file holds the file exactly as it was before the conversion.
    EXPECT_EQ(test::read_file(d.file("ABC.CRP")), c.data) << c.form;

    test::write_file(d.file("ABC.EXP"), c.data + "again");
    ::testing::internal::CaptureStdout();
    RCVEXP(d.file("ABC"), static_cast<int>(d.file("ABC").size()), ierr);
    ::testing::internal::GetCapturedStdout();
    // A second conversion fails because ABC.CRP exists, and the first copy is kept.
    EXPECT_NE(ierr, 0) << c.form;
    EXPECT_EQ(test::read_file(d.file("ABC.CRP")), c.data) << c.form;
  }
}

TEST(Services, HexadecimalConversions) {
  struct Case {
    int n;
    std::string hex;
  } cases[] = {{0, "0000"}, {255, "00FF"}, {256, "0100"}, {4095, "0FFF"}, {65535, "FFFF"}, {65536, "****"}};
  for (const Case& c : cases) EXPECT_EQ(INTHEX(c.n), c.hex) << c.n;
  EXPECT_EQ(HEXINT("0FFFFFFF"), 268435455);
  EXPECT_EQ(HEXINT("000000ff"), 255);
}

TEST(Services, RenameNeverReplaces) {
  test::TempDir d;
  test::write_file(d.file("A"), "a");
  test::write_file(d.file("B"), "b");
  // Trailing blanks in the names are ignored. A rename onto an existing file fails and leaves that
  // file's contents unchanged.
  EXPECT_NE(RENFIL(d.file("A") + "  ", d.file("B")), 0);
  EXPECT_EQ(test::read_file(d.file("B")), "b");
  EXPECT_EQ(RENFIL(d.file("A") + "  ", d.file("C") + " "), 0);
  EXPECT_EQ(test::read_file(d.file("C")), "a");
}

}  // namespace
}  // namespace vorn
