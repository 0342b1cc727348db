// The atom data file reader: type names, keys, records written, refusals, the shipped file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/datafiles/atomdata.h"
#include "lib/expfile/expfile.h"
#include "tests/support/support.h"

namespace vorn {
namespace {

using test::keyed_value;
using test::read_keyed;
using test::TempDir;

// A small atom data file: carbon without magnetic lines, iron with them, hydrogen with its isotopes.
const std::vector<std::string> kFixture = {
    "** fixture atom data",
    " 1  H#      Hydrogen",
    " 1  H        0.4930 10.511 0.3229 26.126 0.1402 3.1424 0.0408 57.800 0.0030",
    " 1  H_        1.008-0.374 80.26 0.185",
    " 1  H_2       2.014 0.667 2.0500.0003",
    " 1  H_3       3.016 0.479 0.1400.0000",
    " 1  H_XAB     0.689 0.670 0.655 0.624 0.614",
    " 1  H_SIZ   Hydrogen",
    " 6  C#      Carbon",
    " 6  C        2.3100 20.844 1.0200 10.208 1.5886 0.5687 0.8650 51.651 0.2156",
    " 6  CV       2.2607 22.691 1.5617 0.6567 1.0508 9.7562 0.8393 55.595 0.2870",
    " 6  C_       12.011 0.6650.00100.0019",
    " 6  C_13     13.003 0.6190.03400.0008",
    " 6  C_XAB    298.75 179.0 89.65 11.44 7.424",
    " 6  C_SIZ   Carbon        At.wt.   12.011   Cov.radius 0.76 A and more text after column 65",
    "14 SI#      Silicon",
    "14 SIV       5.6627 2.6652 3.0716 38.663 2.6245 0.9169 1.3932 93.546 1.2471",
    "14 SI_       28.085 0.415 0.004 0.095",
    "26 FE#      Iron",
    "26 FE        11.769 4.7611 7.3573 0.3072 3.5222 15.354 2.3045 76.881 1.0369",
    "26 FE+3      11.176 4.6147 7.3863 0.3005 3.3948 11.673 0.0724 38.557 0.9707",
    "26 FE_       55.845 0.945 0.400 1.424",
    "26 FE+3 M    0.3972 13.244 0.6295  4.903-0.0314  0.350 0.0000  0.000 0.0044",
    "26 FE+3 N    1.3602 11.998 1.5188  5.003 0.4705  1.991 0.0000  0.000 0.0038 2.00",
    "26 FE_XAB     10420  6577 27917  3469  1785",
    "26 FE_SIZ   Iron",
    "29 CU#      Copper",
};

// Saves VORN in SetUp and restores or unsets it in TearDown, so tests that point it elsewhere
// leave the environment as they found it.
class AtomData : public ::testing::Test {
 protected:
  static constexpr int IEXP = 21;
  void SetUp() override {
    const char* old = std::getenv("VORN");
    if (old) saved_ = old;
    had_ = old != nullptr;
  }
  void TearDown() override {
    // Closes any experiment left open by a failed assertion before the environment is restored.
    close();
    if (had_)
      setenv("VORN", saved_.c_str(), 1);
    else
      unsetenv("VORN");
  }
  void use_atom_file(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    // The reader looks for data/atmdata.dat under the directory that VORN names, so the file is
    // written there in the temporary directory.
    std::system(("mkdir -p " + dir.file("data")).c_str());
    test::write_file(dir.file("data/atmdata.dat"), text);
    setenv("VORN", (dir.path() + "   ").c_str(), 1);  // trailing blanks are not part of the name
  }
  void open_exp() {
    // Each experiment starts as a fresh file holding only a VERSION record, so records found
    // afterwards came from the FNDATYP call.
    test::write_keyed(dir.file("T.EXP"), {"     VERSION    6"});
    // An ASSERT in a void helper returns from open_exp only; open_ then stays false and close does
    // nothing.
    ASSERT_EQ(unit_open(IEXP, dir.file("T.EXP"), FileStatus::Old, Access::Direct, 82), IO_OK);
    open_ = true;
  }
  void close() {
    if (!open_) return;
    // The file is closed through CLOSEISAM and then the unit, and is read back only after both.
    CLOSEISAM(IEXP, "KEEP");
    unit_close(IEXP);
    open_ = false;
  }
  // FNDATYP on a fresh experiment; the screen and the records left behind.
  struct Result {
    int ierr = -1;
    std::string text, screen;
    std::vector<std::string> recs;
  };
  // Runs FNDATYP on the type padded to 8 characters, capturing standard output, then closes the
  // unit and reads every record left in the file.
  Result find(const std::string& atype) {
    open_exp();
    Result r;
    ::testing::internal::CaptureStdout();
    FNDATYP(IEXP, fit(atype, 8), r.ierr, r.text);
    // Flushes stdio so that output buffered by FNDATYP is inside the capture.
    std::fflush(stdout);
    r.screen = ::testing::internal::GetCapturedStdout();
    close();
    r.recs = read_keyed(dir.file("T.EXP"));
    return r;
  }
  static int afac_count(const std::vector<std::string>& recs) {
    int n = 0;
    // Counts the records whose keys begin " AFAC ", the family FNDATYP writes.
    for (const std::string& r : recs) n += r.compare(0, 6, " AFAC ") == 0;
    return n;
  }
  TempDir dir;

 private:
  std::string saved_;
  bool had_ = false;
  bool open_ = false;
};

// Nine reals of a value by a layout.
bool read9(std::string_view layout, const std::string& value, float* out) {
  // The layout fills exactly nine floats, so out must have room for nine.
  std::span<float> s(out, 9);
  return layout_read(layout, value, s);
}

TEST(AtomName, KeysOfTheAfacFamily) {
  struct Case {
    const char* atype;
    const char* xray_line;     // key in the atom data file
    const char* neutron_line;
    const char* xray;          // experiment record keys
    const char* neutron;
    const char* mag;
    const char* xab;
  } cases[] = {
      {"C", " 6  C", " 6  C_", " AFAC  C", " AFAC  C_", " AFAC  C   M", " AFAC  C_XAB"},
      {"FE+3", "26 FE+3", "26 FE_", " AFAC FE+3", " AFAC FE_", " AFAC FE+3 M", " AFAC FE_XAB"},
      {"O-2", " 8  O-2", " 8  O_", " AFAC  O-2", " AFAC  O_", " AFAC  O-2 M", " AFAC  O_XAB"},
      {"D", " 1  H", " 1  H_2", " AFAC  D", " AFAC  D_", " AFAC  D   M", " AFAC  D_XAB"},
      {"T", " 1  H", " 1  H_3", " AFAC  T", " AFAC  T_", " AFAC  T   M", " AFAC  T_XAB"},
      {"C_13", " 6  C", " 6  C_13", " AFAC  C", " AFAC  C_13", " AFAC  C   M", " AFAC  C_XAB"},
      {"NI+2_58", "28 NI+2", "28 NI_58", " AFAC NI+2", " AFAC NI_58", " AFAC NI+2 M", " AFAC NI_XAB"},
      // the valence forms: one key for the reader and for every record reader
      {"CV", " 6  CV", " 6  C_", " AFAC  CV", " AFAC  C_", " AFAC  CV  M", " AFAC  C_XAB"},
      {"SIV", "14 SIV", "14 SI_", " AFAC SIV", " AFAC SI_", " AFAC SIV  M", " AFAC SI_XAB"},
      {"CV_13", " 6  CV", " 6  C_13", " AFAC  CV", " AFAC  C_13", " AFAC  CV  M", " AFAC  C_XAB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.atype);
    const AtomName n = parse_atom_type(c.atype);
    ASSERT_EQ(n.ierr, 0);
    EXPECT_EQ(atmdata_xray_key(n), fit(c.xray_line, 12));
    EXPECT_EQ(atmdata_neutron_key(n), fit(c.neutron_line, 12));
    EXPECT_EQ(afac_key(c.atype, AfacKind::XRay), fit(c.xray, 12));
    EXPECT_EQ(afac_key(c.atype, AfacKind::Neutron), fit(c.neutron, 12));
    EXPECT_EQ(afac_key(c.atype, AfacKind::MagJ0), fit(c.mag, 12));
    EXPECT_EQ(afac_key(c.atype, AfacKind::XAB), fit(c.xab, 12));
  }
  // Lower case, a leading digit and a valence form outside C and SI give 1, while an unknown
  // symbol gives 2.
  EXPECT_EQ(parse_atom_type("fe").ierr, 1);
  EXPECT_EQ(parse_atom_type("3FE").ierr, 1);
  EXPECT_EQ(parse_atom_type("FEV").ierr, 1);  // valence forms only for C and SI
  EXPECT_EQ(parse_atom_type("XX").ierr, 2);
  EXPECT_EQ(afac_key("Q1", AfacKind::XRay), "");  // special types have no coefficient records
  EXPECT_EQ(element_number("CF"), 98);
  // " T" with its leading blank is accepted and counts as hydrogen.
  EXPECT_EQ(element_number(" T"), 1);
  EXPECT_EQ(element_number("HE"), 2);
}

TEST_F(AtomData, CarbonWritesItsRecordsAndNoMagneticOnes) {
  use_atom_file(kFixture);
  Result r = find("C");
  EXPECT_EQ(r.ierr, 0);
  // The name is the value of the C_SIZ line cut to 53 characters, ending at column 65, so the text
  // after "and" is dropped.
  EXPECT_EQ(r.text, fit("Carbon        At.wt.   12.011   Cov.radius 0.76 A and", 53));
  EXPECT_EQ(keyed_value(r.recs, " AFAC  C    "), " 2.3100 20.844 1.0200 10.208 1.5886 0.5687 0.8650 51.651 0.2156");
  EXPECT_EQ(keyed_value(r.recs, " AFAC  C_   "), " 12.011 0.6650.00100.0019");
  EXPECT_EQ(keyed_value(r.recs, " AFAC  C_XAB"), " 298.75 179.0 89.65 11.44 7.424");
  // XF1 and XF2 are written blank because the file has no such lines; keyed_value returns
  // "<missing>" only for records never written.
  EXPECT_EQ(keyed_value(r.recs, " AFAC  C_XF1"), "");  // written blank: the file has no such line
  EXPECT_EQ(keyed_value(r.recs, " AFAC  C_XF2"), "");
  EXPECT_EQ(keyed_value(r.recs, " AFAC  C   M"), "<missing>");
  EXPECT_EQ(keyed_value(r.recs, " AFAC  C   N"), "<missing>");
  // Six AFAC records in all, none of them magnetic.
  EXPECT_EQ(afac_count(r.recs), 6);
  EXPECT_EQ(r.screen, "");
}

TEST_F(AtomData, IonHydrogenIsotopesAndIsotopeLabels) {
  use_atom_file(kFixture);
  Result fe = find("FE+3");
  EXPECT_EQ(fe.ierr, 0);
  // The ion takes its own X-ray line, the neutron record comes from FE_, and both magnetic lines
  // are copied.
  EXPECT_EQ(keyed_value(fe.recs, " AFAC FE+3  "), " 11.176 4.6147 7.3863 0.3005 3.3948 11.673 0.0724 38.557 0.9707");
  EXPECT_EQ(keyed_value(fe.recs, " AFAC FE_   "), " 55.845 0.945 0.400 1.424");
  EXPECT_EQ(keyed_value(fe.recs, " AFAC FE+3 M"), " 0.3972 13.244 0.6295  4.903-0.0314  0.350 0.0000  0.000 0.0044");
  // The N line's tenth field, after the nine 7-column fields, is kept.
  EXPECT_EQ(keyed_value(fe.recs, " AFAC FE+3 N").substr(63), " 2.00");
  EXPECT_EQ(keyed_value(fe.recs, " AFAC FE    "), "<missing>");

  Result d = find("D");
  EXPECT_EQ(d.ierr, 0);
  EXPECT_EQ(keyed_value(d.recs, " AFAC  D    "), " 0.4930 10.511 0.3229 26.126 0.1402 3.1424 0.0408 57.800 0.0030");
  // Deuterium is written under D keys from hydrogen's X-ray line and the H_2 neutron line; the
  // name comes from hydrogen.
  EXPECT_EQ(keyed_value(d.recs, " AFAC  D_   "), "  2.014 0.667 2.0500.0003");
  EXPECT_EQ(keyed_value(d.recs, " AFAC  D_SIZ"), "Hydrogen");
  EXPECT_EQ(d.text, fit("Hydrogen", 53));

  Result c13 = find("C_13");
  EXPECT_EQ(c13.ierr, 0);
  EXPECT_EQ(keyed_value(c13.recs, " AFAC  C_13 "), " 13.003 0.6190.03400.0008");
  // An isotope writes only its own neutron record, not the element's.
  EXPECT_EQ(keyed_value(c13.recs, " AFAC  C_   "), "<missing>");

  Result cv = find("CV");
  EXPECT_EQ(cv.ierr, 0);
  EXPECT_EQ(keyed_value(cv.recs, " AFAC  CV   "), " 2.2607 22.691 1.5617 0.6567 1.0508 9.7562 0.8393 55.595 0.2870");
  Result siv = find("SIV");
  EXPECT_EQ(siv.ierr, 0);
  EXPECT_NE(keyed_value(siv.recs, " AFAC SIV   "), "<missing>");
}

TEST_F(AtomData, RefusedNamesWriteNothing) {
  use_atom_file(kFixture);
  const struct {
    const char* atype;
    const char* message;
  } cases[] = {
      {"XX", " **** Unknown element symbol XX ****\n"},
      {"fe", " **** Atom type fe  improperly given ****\n"},
      {"3FE", " **** Atom type 3FE  improperly given ****\n"},
      {"FEX", " **** Atom type FEX  improperly given ****\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.atype);
    Result r = find(c.atype);
    // FNDATYP gives 1 even for the unknown symbol that parse_atom_type gives 2.
    EXPECT_EQ(r.ierr, 1);
    EXPECT_EQ(r.screen, c.message);
    EXPECT_EQ(afac_count(r.recs), 0);
  }
}

TEST_F(AtomData, MissingLinesAndFilesGiveIerrOne) {
  use_atom_file(kFixture);
  // C_14 gets its X-ray record, but has no neutron line, so ierr is 1 and the record stays.
  Result iso = find("C_14");  // X-ray record written before the neutron line is missed; it stays
  EXPECT_EQ(iso.ierr, 1);
  EXPECT_EQ(iso.screen, " **** No neutron data available for isotope  C_14  ****\n");
  EXPECT_NE(keyed_value(iso.recs, " AFAC  C    "), "<missing>");

  Result ion = find("FE+2");
  EXPECT_EQ(ion.ierr, 1);
  EXPECT_EQ(ion.screen, " **** No X-ray scattering factors available for FE+2****\n");

  Result absent = find("ZN");
  EXPECT_EQ(absent.ierr, 1);
  EXPECT_EQ(absent.screen, " **** Element ZN is not in the atom data file ****\n");

  // an element's own first line is read only for its number
  Result header = find("CU");
  EXPECT_EQ(header.ierr, 1);
  EXPECT_EQ(header.screen, " **** No X-ray scattering factors available for CU  ****\n");

  // With the file removed, the message names the path, the system's error text and where the file
  // is looked for.
  std::system(("rm -f " + dir.file("data/atmdata.dat")).c_str());
  Result none = find("FE");
  EXPECT_EQ(none.ierr, 1);
  EXPECT_EQ(none.screen, " **** The atom data file " + dir.file("data/atmdata.dat") +
                             " cannot be opened: No such file or directory ****\n"
                             " **** It is data/atmdata.dat in the directory named by the environment variable VORN ****\n");
  // a caller that would ask for another name can tell this from a name the file lacks
  open_exp();
  std::string text;
  ::testing::internal::CaptureStdout();
  // The call returns NoFile, not a missing-name status; its captured output is discarded.
  EXPECT_EQ(find_atom_type(IEXP, "FE      ", text), AtomDataStatus::NoFile);
  ::testing::internal::GetCapturedStdout();
}

TEST_F(AtomData, AGroupIsCutAfterItsLineLimit) {
  std::vector<std::string> lines = {"26 FE#      Iron"};
  // The name line plus ATM_MAXLINES isotope lines fill the group, so FE's own X-ray and neutron
  // lines beyond the limit are never read.
  for (int i = 0; i < ATM_MAXLINES; ++i) lines.push_back("26 FE_" + std::to_string(100 + i) + "   55.845 0.945 0.400 1.424");
  lines.push_back("26 FE        11.769 4.7611 7.3573 0.3072 3.5222 15.354 2.3045 76.881 1.0369");
  lines.push_back("26 FE_       55.845 0.945 0.400 1.424");
  use_atom_file(lines);
  Result r = find("FE");
  EXPECT_EQ(r.ierr, 1);
  EXPECT_NE(r.screen.find("more than 25 lines"), std::string::npos);
  EXPECT_NE(r.screen.find("No X-ray scattering factors available for FE  ****"), std::string::npos);
}

TEST_F(AtomData, VornUnsetStopsTheProgram) {
  unsetenv("VORN");
  // The death test expects exit code 1 and the message once VORN is unset.
  EXPECT_EXIT(find("FE"), ::testing::ExitedWithCode(1), "ERROR - Environment variable VORN is undefined");
}

// The installed file: its figures in the columns their records read them from.
TEST_F(AtomData, ShippedFileServesIronOxideIonAndDeuterium) {
  // The installed data/atmdata.dat under the source tree.
  setenv("VORN", VORN_TEST_SOURCE_DIR, 1);
  float c[9];
  Result fe = find("FE");
  ASSERT_EQ(fe.ierr, 0);
  ASSERT_TRUE(read9("(9F7.0)", keyed_value(fe.recs, " AFAC FE    "), c));
  // At s = 0 the X-ray form factor is the sum of the five constants a1..a4 and c, which should
  // give iron's 26 electrons.
  EXPECT_NEAR(c[0] + c[2] + c[4] + c[6] + c[8], 26.0f, 0.05f);
  EXPECT_NE(keyed_value(fe.recs, " AFAC FE   M"), "<missing>");
  EXPECT_EQ(fe.text.substr(0, 4), "Iron");

  Result o = find("O-2");
  ASSERT_EQ(o.ierr, 0);
  ASSERT_TRUE(read9("(9F7.0)", keyed_value(o.recs, " AFAC  O-2  "), c));
  // O-2 holds 8 + 2 = 10 electrons.
  EXPECT_NEAR(c[0] + c[2] + c[4] + c[6] + c[8], 10.0f, 0.05f);

  Result d = find("D");
  ASSERT_EQ(d.ierr, 0);
  float aw = 0, b = 0, inc = 0, ab = 0;
  // The neutron record reads as an atomic weight in 7 columns and three 6-column fields.
  ASSERT_TRUE(layout_read("(F7.0,3F6.0)", keyed_value(d.recs, " AFAC  D_   "), aw, b, inc, ab));
  EXPECT_NEAR(aw, 2.014f, 0.001f);
  EXPECT_NEAR(b, 0.667f, 0.001f);  // 6.67 fm
  EXPECT_NEAR(inc, 2.05f, 0.01f);
}

TEST_F(AtomData, ShippedFileSetsUpEveryElementOfTheTable) {
  setenv("VORN", VORN_TEST_SOURCE_DIR, 1);
  for (std::string_view sym : ELEMENT_TABLE) {
    // Table symbols carry a leading blank that the atom-type parser does not take.
    Result r = find(trim_left(sym));
    EXPECT_EQ(r.ierr, 0) << sym << ": " << r.screen;
    EXPECT_FALSE(is_blank(r.text)) << sym;
  }
}

// Every X-ray line of the shipped file: nine numbers, each with its point (the form-factor
// editor reads them with implied decimals), adding up at s = 0 to the electrons of the ion.
TEST(ShippedAtomFile, XrayLinesReadTheSameEitherWayAndCountTheirElectrons) {
  const std::vector<std::string> all = test::lines(test::read_file(std::string(VORN_TEST_SOURCE_DIR) + "/data/atmdata.dat"));
  std::map<std::string, int> group;
  int xray = 0;
  for (const std::string& l : all) {
    // Every line must fit in 80 columns.
    if (l.size() > 80) ADD_FAILURE() << "longer than 80: " << l;
    if (l.compare(0, 2, "**") == 0) continue;
    // Lines are grouped by the atomic number in columns 1 to 2; each group is checked against
    // ATM_MAXLINES at the end.
    ++group[l.substr(0, 2)];
    const std::string key = cols(l, 1, 12);
    const AtomName n = parse_atom_type(trim_left(cols(key, 4, 8)));
    // A type that parses, has no isotope, leaves columns 8 to 12 blank and is not the '#' name
    // line marks an X-ray line.
    const bool xray_line = n.ierr == 0 && !n.has_iso && is_blank(cols(key, 8, 12)) && key[5] != '#';
    if (!xray_line) continue;
    ++xray;
    SCOPED_TRACE(l);
    const std::string v = cols(l, 13, 80);
    for (int f = 0; f < 9; ++f) EXPECT_NE(cols(v, 7 * f + 1, 7 * f + 7).find('.'), std::string::npos);
    EXPECT_EQ(v.find('*'), std::string::npos);
    float a[9], b[9];
    ASSERT_TRUE(read9("(9F7.0)", v, a));
    // A field with its own decimal point reads the same under F7.0 and F7.4, which is why every
    // field must have one.
    ASSERT_TRUE(read9("(9F7.4)", v, b));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(a[i], b[i]);
    // Valence forms are skipped, because their electron count is not their ion charge.
    if (n.suffix[0] == 'V') continue;
    // Charge from the suffix: blank gives 0, "+3" gives 3 and "-2" gives -2; FE+3 should then sum
    // to 26 - 3 = 23.
    const int charge = n.suffix[0] == ' ' ? 0 : (n.suffix[0] == '+' ? 1 : -1) * (n.suffix[1] - '0');
    EXPECT_NEAR(a[0] + a[2] + a[4] + a[6] + a[8], static_cast<float>(n.z - charge), 0.1f);
  }
  // More than 200 X-ray lines must have been checked, so the loop cannot pass by finding none.
  EXPECT_GT(xray, 200);
  for (const auto& [z, count] : group) EXPECT_LE(count, ATM_MAXLINES) << "group " << z;
}

}  // namespace
}  // namespace vorn
