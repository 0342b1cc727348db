// DOVRALT command H: a histogram inserted from a raw data file and an instrument parameter file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "tests/support/support.h"

namespace vorn {
namespace {

using test::has;

// The whole 80-character record of KEY; empty when absent.
std::string record(const std::vector<std::string>& recs, const std::string& key) {
  // Scans the records in order and returns the first whose first 12 characters equal KEY, so KEY
  // must be exactly 12 characters long, as "    HSTRY  1" is.
  for (const auto& r : recs)
    if (r.compare(0, 12, key) == 0) return r;
  return "";
}

// Each Session owns a fresh directory holding an experiment with no histograms (NHST 0), a raw
// file and an instrument file; insert may be called more than once on it, and each call adds to
// the same ABC.EXP.
struct Session {
  test::TempDir dir;
  explicit Session(const std::vector<std::string>& raw, const std::vector<std::string>& instrument) {
    test::write_keyed(dir.file("ABC.EXP"), {"      DESCR   Insertion", "     VERSION    6", " EXPR  NHST     0",
                                            "ZZZZZZZZZZZZ  Last EXP file record"});
    test::write_keyed(dir.file("data.raw"), raw);
    test::write_keyed(dir.file("inst.prm"), instrument);
  }
  // Command H for bank BANK (and set SET for constant-wavelength data); X leaves the editor.
  test::RunResult insert(const std::string& answers) {
    // The experiment is named abc on the command line while its file is ABC.EXP; ANSWERS come
    // after the two file names, and the closing X ends the run.
    return test::run(test::bin("dovralt"), {"abc"}, "H\ndata.raw\ninst.prm\n" + answers + "X\n", dir.path());
  }
  std::vector<std::string> records() const { return test::read_keyed(dir.file("ABC.EXP")); }
};

// A title record, then one bank header followed by its two data lines.
const std::vector<std::string> PXC_RAW = {"T", "BANK 1 2 2 CONS 1000 5 0 0 FXY", "1000 1.0", "1005 2.0"};
// One bank of histogram type PXCR with the records of set 1; the test below expects these records
// under HST 1 with "INS  1" replaced.
const std::vector<std::string> PXC_INSTRUMENT = {
    "INS   BANK      1",
    "INS   HTYPE   PXCR",
    "INS  1 ICONS   1.54060   1.54440       0.0                 0.5    0       0.5",
    "INS  1I ITYP    0    0.0000  180.0000         1",
    "INS  1PRCF1     2    6    0.0100",
    "INS  1PRCF11   0.100000E+01   0.200000E+01   0.300000E+01   0.400000E+01",
    "INS  1PRCF12   0.500000E+01   0.600000E+01",
};

TEST(DovraltInsert, ConstantWavelengthHistogram) {
  Session run(PXC_RAW, PXC_INSTRUMENT);
  // Bank 1, then set 1.
  test::RunResult r = run.insert("1\n1\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, " Enter scan number desired (<0 for list, 0 to quit) >")) << r.out;
  const auto recs = run.records();
  // Each value is the text after the 12-character key, leading blanks included.
  const std::vector<std::pair<std::string, std::string>> want = {
      {" EXPR  NHST ", "    1"},
      {" EXPR  HTYP1", "  PXCR"},
      {"HST  1  HNAM", "  T"},
      {"HST  1  HFIL", "  data.raw"},
      {"HST  1  IFIL", "  inst.prm"},
      {"HST  1 CHANS", "         0         1         0 260046848         2"},
      {"HST  1 BANK ", "    1"},
      // the set, copied
      {"HST  1 ICONS", "   1.54060   1.54440       0.0                 0.5    0       0.5"},
      {"HST  1I ITYP", "    0    0.0000  180.0000         1"},
      {"HST  1PRCF1 ", "    2    6    0.0100"},
      {"HST  1PRCF12", "   0.500000E+01   0.600000E+01"},
      // the default records
      {"HST  1BAKGD ", "    2    3    Y    0    Y"},
      {"HST  1OMEGA ", "    0.0000    Y"},
      {"HST  1 ICONR", "   1.54060   1.54440       0.0                 0.5    0       0.5"},
  };
  for (const auto& [key, value] : want) EXPECT_EQ(test::keyed_value(recs, key), value) << "'" << key << "'";
  // The history record is a full 80 characters: offset 12+38 = 50 holds "P  H  ", and 12+44 = 56
  // starts the last 80-56 = 24 characters, all blank.
  const std::string history = record(recs, "    HSTRY  1");
  ASSERT_EQ(history.size(), 80u);
  EXPECT_EQ(history.substr(12 + 38, 6), "P  H  ");
  EXPECT_EQ(history.substr(12 + 44), std::string(24, ' '));
}

TEST(DovraltInsert, TimeOfFlightBankTwo) {
  Session run({"TOF", "BANK 1 2 2 CONS 1000 5 0 0 FXY", "1000 1.0", "1005 2.0", "BANK 2 2 2 CONS 2000 10 0 0 FXY",
           "2000 4.0", "2010 8.0"},
          {"INS   BANK      2", "INS   HTYPE   PNTR", "INS  1 ICONS   7000.00      0.00      0.00",
           "INS  1BNKPAR     1.500   150.000", "INS  2 ICONS   5000.00      1.00     -2.00",
           "INS  2BNKPAR     1.500    90.000"});
  // Only the bank is answered; the echoed DIFC and 2-theta come from the INS 2 records, not from
  // bank 1's.
  test::RunResult r = run.insert("2\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, " Enter bank number desired (<0 for list, 0 to quit) >")) << r.out;
  EXPECT_TRUE(has(r.out, " Bank  2 DIFC =    5000.00 2-theta =     90.000\n")) << r.out;
  const auto recs = run.records();
  EXPECT_EQ(test::keyed_value(recs, " EXPR  HTYP1"), "  PNTR");
  EXPECT_EQ(test::keyed_value(recs, "HST  1 BANK "), "    2");
  // BNKPAR is taken from the chosen bank 2, 90 degrees rather than bank 1's 150.
  EXPECT_EQ(test::keyed_value(recs, "HST  1BNKPAR"), "     1.500    90.000");
}

TEST(DovraltInsert, SameBankTwiceWarnsAndInserts) {
  Session run(PXC_RAW, PXC_INSTRUMENT);
  test::RunResult first = run.insert("1\n1\n");
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_FALSE(has(first.out, "identical")) << first.out;
  // The second insertion runs on the same directory, so the same bank and set become histogram 2
  // and are compared with histogram 1.
  test::RunResult second = run.insert("1\n1\n");
  ASSERT_EQ(second.status, 0) << second.out << second.err;
  EXPECT_TRUE(has(second.out, " WARNING - this histogram is identical to histogram number  1\n")) << second.out;
  const auto recs = run.records();
  // The histogram types of all histograms share one record, blank-separated in order.
  EXPECT_EQ(test::keyed_value(recs, " EXPR  HTYP1"), "  PXCR PXCR");
  EXPECT_EQ(test::keyed_value(recs, "HST  2 CHANS"), "         0         1         0 260046848         2");
  EXPECT_EQ(record(recs, "    HSTRY  2").substr(12 + 38, 6), "P  H  ");
}

// Control characters of the raw title and of the instrument set's records reach the
// experiment as blanks: every record stays one line of its own.
TEST(DovraltInsert, TitleAndSetKeepNoControlCharacters) {
  std::vector<std::string> raw = PXC_RAW, instrument = PXC_INSTRUMENT;
  // Each control character turns into one blank: "\r\n" gives two blanks after Quartz, and "\t"
  // plus ESC give the two blanks before "[2J".
  raw[0] = "Quartz\r\nrun 7\t\x1b[2J\x7f";
  instrument.push_back("INS  1BNKNAM  north\r\nbank\x1b");
  Session run(raw, instrument);
  test::RunResult r = run.insert("1\n1\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string file = test::read_file(run.dir.file("ABC.EXP"));
  EXPECT_EQ(static_cast<std::size_t>(std::count(file.begin(), file.end(), '\n')), file.size() / 82);
  const auto recs = run.records();
  EXPECT_EQ(test::keyed_value(recs, "HST  1  HNAM"), "  Quartz  run 7  [2J");
  EXPECT_EQ(test::keyed_value(recs, "HST  1BNKNAM"), "  north  bank");
}

TEST(DovraltInsert, PlotOfALinkedExperimentIsNamedForTheLink) {
  Session run(PXC_RAW, PXC_INSTRUMENT);
  // The experiment file becomes X.EXP, and ABC.EXP a symbolic link to it, so the hard copy's name
  // must follow the link name, ABC.HGL, and not the target's.
  ASSERT_EQ(std::rename(run.dir.file("ABC.EXP").c_str(), run.dir.file("X.EXP").c_str()), 0);
  ASSERT_EQ(symlink("X.EXP", run.dir.file("ABC.EXP").c_str()), 0);
  // P with no screen and an HP-GL hard copy, no plot ranges, no plot
  test::RunResult r = run.insert("1\n1\nP\nZ\nA\n\n\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto files = test::files_in(run.dir.path());
  EXPECT_NE(std::find(files.begin(), files.end(), "ABC.HGL"), files.end()) << testing::PrintToString(files);
  EXPECT_EQ(std::find(files.begin(), files.end(), "X.HGL"), files.end()) << testing::PrintToString(files);
}

// Files that exist are not said to be missing: a directory as the raw file, a device as the
// instrument file, and an instrument file of no known powder type stop the run, which leaves the
// experiment as it was.
TEST(DovraltInsert, FilesThatAreNoRegularFileOrOfNoKnownTypeAreRefused) {
  std::vector<std::string> odd = PXC_INSTRUMENT;
  // A control character replaces the P of PXCR; the expected message shows it as a blank, " XCR".
  odd[1] = "INS   HTYPE   \x01XCR";
  const struct {
    const char* what;
    std::string files, said, stop;
  } cases[] = {
      {"raw directory", "/etc\n", " *** ERROR - File /etc is a directory, not a regular file ***\n",
       "STOP Error: Unable to open RAW file statement executed\n"},
      {"instrument device", "data.raw\n/dev/zero\n",
       " *** ERROR - File /dev/zero is a device, not a regular file ***\n",
       "STOP Error: Unable to open INST file statement executed\n"},
      {"instrument type", "data.raw\nodd.prm\n",
       " *** ERROR - Instrument file odd.prm has histogram type \" XCR\", not a powder type PNT, PNC, PXC or PXE ***\n",
       ""},
  };
  // Each case gets a fresh Session, so the experiment left by one case cannot affect the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session run(PXC_RAW, PXC_INSTRUMENT);
    test::write_keyed(run.dir.file("odd.prm"), odd);
    const std::string before = test::read_file(run.dir.file("ABC.EXP"));
    // The script gives one or two file names, then the bank and set answers, which a run stopped
    // by a bad file may never read.
    test::RunResult r = test::run(test::bin("dovralt"), {"abc"}, "H\n" + c.files + "1\n1\nX\n", run.dir.path());
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(has(r.out, c.said)) << r.out;
    // A file that exists must not be reported as missing, in either stream.
    EXPECT_FALSE(has(r.out + r.err, "not found")) << r.out << r.err;
    // Only the two open errors are checked for their STOP line on the error stream; the type case
    // leaves the error stream unchecked.
    if (!c.stop.empty()) {
      EXPECT_EQ(r.err, c.stop);
    }
    // Every refused run leaves ABC.EXP byte for byte as it was before the run.
    EXPECT_EQ(test::read_file(run.dir.file("ABC.EXP")), before);
  }
}

}  // namespace
}  // namespace vorn
