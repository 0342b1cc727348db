// The coefficient editors and the profile-type tables: counts by Laue class, listing lines and
// formats, the grouped questions of new values and flags, and types without a function.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editors/histogram/profile.h"
#include "lib/dialog/dialog.h"
#include "tests/histogram/experiment.h"

namespace vorn {
namespace {

using Editor = void (*)(char, int&, int&, ProfileCoefs&, std::string&, int, int);

// TYPES is the highest profile type the editor of that kind handles, used as the loop limit when
// every function is checked.
struct Kind {
  ProfileKind kind;
  Editor edit;
  int types;
};
const Kind KINDS[] = {{ProfileKind::XE, EDTPFXE, 2},
                      {ProfileKind::XC, EDTPFXC, 5},
                      {ProfileKind::NC, EDTPFNC, 5},
                      {ProfileKind::NT, EDTPFNT, 5}};

// Gives nullptr for a kind missing from KINDS; all four kinds used by the tests are listed.
Editor editor_of(ProfileKind kind) {
  for (const Kind& k : KINDS)
    if (k.kind == kind) return k.edit;
  return nullptr;
}

// The editor's arguments are fixture fields that persist from one run to the next within a test,
// so each test sets itype, coef and flags before the runs that depend on them.
class ProfileCoef : public ::testing::Test {
 protected:
  // One call of the editor of KIND with SCRIPT typed at the terminal; returns its screen.
  std::string run(ProfileKind kind, char mode, int laue = 1, int uniqax = 1, const std::string& script = "") {
    // Resetting INPCOM keeps input state from one run from leaking into the next.
    INPCOM = InpCom{};
    test::write_file(dir.file("stdin.txt"), script);
    EXPECT_NE(std::freopen(dir.file("stdin.txt").c_str(), "r", stdin), nullptr);
    // Returns everything the editor printed during the call.
    return test::screen_of([&] { editor_of(kind)(mode, ncof, itype, coef, flags, laue, uniqax); });
  }
  test::TempDir dir;
  // Starting at -1 shows whether the editor set the count.
  int ncof = -1;
  int itype = 1;
  ProfileCoefs coef{};
  // Flag i is held at index i-1, and 36 slots cover the largest count.
  std::string flags = std::string(36, 'N');
};

// One "/" answer a line: each keeps a whole group.
std::string slashes(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "/\n";
  return s;
}

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(ProfileCoef, CountsFollowTypeAndLaueClass) {
  struct Case {
    ProfileKind kind;
    int type, laue, uniqax, ncof;
  } cases[] = {
      {ProfileKind::XC, 4, 14, 1, 14}, {ProfileKind::NT, 5, 13, 1, 16}, {ProfileKind::XC, 5, 1, 1, 19},
      {ProfileKind::XE, 1, 1, 1, 5},   {ProfileKind::XE, 2, 1, 1, 9},   {ProfileKind::XC, 1, 1, 1, 6},
      {ProfileKind::NC, 2, 1, 1, 18},  {ProfileKind::XC, 3, 1, 1, 19},  {ProfileKind::NT, 1, 1, 1, 12},
      {ProfileKind::NT, 2, 1, 1, 15},  {ProfileKind::NT, -3, 1, 1, 21}, {ProfileKind::NT, 4, 1, 1, 27},
      {ProfileKind::XC, 4, 2, 2, 21},  {ProfileKind::XC, 5, 2, 4, 17},  {ProfileKind::NT, 4, 6, 1, 17},
      {ProfileKind::XC, 4, 0, 1, 27},  {ProfileKind::NT, 5, 15, 1, 21}, {ProfileKind::XE, 3, 1, 1, 0},
      {ProfileKind::XC, 7, 1, 1, 0},   {ProfileKind::XC, -1, 1, 1, 0},  {ProfileKind::NT, 0, 1, 1, 0},
  };
  // A count of 0 is expected for each type that has no function, whether positive or negative.
  for (const Case& c : cases)
    EXPECT_EQ(profile_ncof(c.kind, c.type, c.laue, c.uniqax), c.ncof)
        << int(c.kind) << " type " << c.type << " laue " << c.laue;
  // Every mode reports the count.
  for (char mode : {'L', 'C', 'V'}) {
    itype = 5;
    ncof = -1;
    run(ProfileKind::NT, mode, 13, 1, "/\n/\n/\n/\n/\n/\n");
    EXPECT_EQ(ncof, 16) << mode;
  }
}

// Each coefficient of every function is listed once, asked once for a value and once for a flag,
// and has a name: a slip in a table shows here.
TEST_F(ProfileCoef, EveryCoefficientIsListedAndAskedOnce) {
  // Every type of every kind is tried in Laue classes 1 to 14, with unique axis 2.
  for (const Kind& k : KINDS)
    for (int t = 1; t <= k.types; ++t)
      for (int laue = 1; laue <= 14; ++laue) {
        const int n = profile_ncof(k.kind, t, laue, 2);
        itype = t;
        const std::string listing = run(k.kind, 'L', laue, 2);
        std::string answers, all_yes;
        // One value per line works because a line short of its group carries over: the group's
        // remaining members are asked again, as NewValuesByGroup shows.
        for (int i = 1; i <= n; ++i) {
          answers += std::to_string(i) + "\n";
          all_yes += "Y ";
        }
        flags = std::string(36, 'N');
        run(k.kind, 'C', laue, 2, answers);
        const std::string asked = run(k.kind, 'V', laue, 2, all_yes + "\n");
        for (int i = 1; i <= n; ++i) {
          const std::string number = " #" + std::to_string(i);
          // Numbers are matched with "(" or " (" after them, since the negative-type listing
          // writes "#1 (alp".
          EXPECT_EQ(occurrences(listing, number + "(") + occurrences(listing, number + " ("), 1)
              << int(k.kind) << " type " << t << " laue " << laue << " coefficient " << i;
          EXPECT_EQ(coef[i], static_cast<float>(i)) << int(k.kind) << " type " << t << " coefficient " << i;
          EXPECT_EQ(flags[static_cast<std::size_t>(i - 1)], 'Y') << int(k.kind) << " type " << t << " flag " << i;
          EXPECT_FALSE(profile_coef_name(k.kind, t, laue, 2, i).empty());
        }
        // Flags beyond the count must keep their 'N'.
        EXPECT_EQ(flags.substr(static_cast<std::size_t>(n)), std::string(36 - static_cast<std::size_t>(n), 'N'));
        // The name lookup past the last coefficient gives an empty string, which marks the end of
        // the table.
        EXPECT_TRUE(profile_coef_name(k.kind, t, laue, 2, n + 1).empty());
      }
}

TEST_F(ProfileCoef, ListingLinesAndFormats) {
  struct Case {
    const char* what;
    ProfileKind kind;
    int type, laue, uniqax;
    std::vector<std::pair<int, float>> values;
    std::vector<std::string> lines;
  } cases[] = {
      {"X-ray Gaussian terms in three decimals", ProfileKind::XC, 1, 1, 1, {{1, 12.5f}},
       {" Peak profile type no. 1 Number of coefficients:  6",
        " #1(U)    =   12.500 N #2(V)    =    0.000 N #3(W)    =    0.000 N"}},
      {"neutron Gaussian terms in one decimal", ProfileKind::NC, 1, 1, 1, {{1, 12.5f}, {4, 0.25f}},
       {" #1(U)    =     12.5 N #2(V)    =      0.0 N #3(W)    =      0.0 N",
        " #4(asym) =   0.2500 N #5(F1)   =    0.000 N #6(F2)   =    0.000 N"}},
      {"cubic strain terms on one line", ProfileKind::XC, 4, 14, 1, {{13, 0.01f}},
       {" Peak profile type no. 4 Number of coefficients: 14", " #13(S400 ) =  1.0E-02 N #14(S220 ) =  0.0E+00 N"}},
      {"monoclinic b strain terms", ProfileKind::NT, 4, 2, 2, {},
       {" #19(S301 ) =  0.0E+00 N #20(S103 ) =  0.0E+00 N #21(S121 ) =  0.0E+00 N"}},
      {"four strain terms two per line", ProfileKind::XC, 4, 5, 1, {},
       {" #13(S400 ) =  0.0E+00 N #14(S004 ) =  0.0E+00 N", " #15(S220 ) =  0.0E+00 N #16(S202 ) =  0.0E+00 N"}},
      {"energy-dispersive nine coefficients", ProfileKind::XE, 2, 1, 1, {{9, -1.5f}},
       {" #7(LY)   =    0.000 N #8(ptec) =    0.000 N #9(stec) =   -1.500 N"}},
      {"time-of-flight exponential fields, out of order", ProfileKind::NT, 1, 1, 1, {{3, 0.012345f}},
       {" #1(alp-0) =   0.0000 N #3(bet-0) =   1.2345E-02 N #5(sig-0) =      0.000 N"}},
      {"generalized strain of a monoclinic c phase", ProfileKind::XC, 5, 2, 3, {{17, 2.0f}},
       {" #14(D11) =    0.000 N #15(D22) =    0.000 N #16(D33) =    0.000 N", " #17(D12) =    2.000 N"}},
      {"negative time-of-flight type lists all", ProfileKind::NT, -3, 1, 1, {{1, 1.0f}},
       {" Peak profile type no.-3 Number of coefficients: 21",
        " #1 (alp  ) =   1.0000 N #2 (bet-0) = 0.000000 N #3 (bet-1) = 0.000000 N"}},
  };
  for (const Case& c : cases) {
    // Coefficients are cleared for each case, so only the listed values are nonzero.
    coef = ProfileCoefs{};
    for (auto [i, v] : c.values) coef[i] = v;
    itype = c.type;
    // The wanted lines must match whole listed lines, spacing included.
    const std::vector<std::string> shown = test::lines(run(c.kind, 'L', c.laue, c.uniqax));
    for (const std::string& want : c.lines)
      EXPECT_NE(std::find(shown.begin(), shown.end(), want), shown.end()) << c.what << ": " << want;
  }
  // A monoclinic phase with no valid unique axis counts its fourth D term but does not show it.
  itype = 5;
  // Laue class 2 with unique axis 4 counts 17, as in the count table, but leaves #17 out of the
  // listing.
  const std::string s = run(ProfileKind::XC, 'L', 2, 4);
  EXPECT_EQ(ncof, 17);
  EXPECT_EQ(s.find("#17("), std::string::npos);
}

TEST_F(ProfileCoef, NewValuesByGroup) {
  // Three values typed for one group, a value with a slash keeps the rest of its group.
  itype = 1;
  coef[5] = 5.0f;
  coef[6] = 6.0f;
  // "4/" sets asym to 4, and the slash keeps F1 and F2 at 5 and 6.
  std::string s = run(ProfileKind::XC, 'C', 1, 1, "1 2 3\n4/\n");
  EXPECT_EQ(std::vector<float>({coef[1], coef[2], coef[3], coef[4], coef[5], coef[6]}),
            std::vector<float>({1, 2, 3, 4, 5, 6}));
  EXPECT_NE(s.find(" Enter new values for U, V and W >"), std::string::npos);
  EXPECT_NE(s.find(" Enter new values for asym, F1 and F2 >"), std::string::npos);

  // A slash keeps a whole group; the next group starts afresh.
  coef = ProfileCoefs{};
  coef[1] = 9.0f;
  // The slash keeps coef[1] at 9; then 7 and "8 9" fill asym, F1 and F2 over two lines.
  run(ProfileKind::NC, 'C', 1, 1, "/\n7\n8 9\n");
  EXPECT_EQ(std::vector<float>({coef[1], coef[4], coef[5], coef[6]}), std::vector<float>({9, 7, 8, 9}));

  // Types 3 and 5 explain the asymmetry terms first.
  itype = 3;
  s = run(ProfileKind::XC, 'C', 1, 1, slashes(12));
  EXPECT_NE(s.find(" 2S=sample height, 2H=detector height, L=radius"), std::string::npos);
  EXPECT_NE(s.find(" Enter new values for GU, GV, GW & GP >"), std::string::npos);

  // Negative time-of-flight type: the moderator terms become 0 and are not asked.
  itype = -3;
  for (int i = 1; i <= 6; ++i) coef[i] = 1.0f;
  // The three values typed go to sig-0 to sig-2 (coef 4 to 6), while coefficients 1 to 3 are set
  // to 0.
  s = run(ProfileKind::NT, 'C', 1, 1, "4 5 6\n/\n/\n/\n/\n/\n");
  EXPECT_EQ(std::vector<float>({coef[1], coef[2], coef[3], coef[4], coef[5], coef[6]}),
            std::vector<float>({0, 0, 0, 4, 5, 6}));
  const std::size_t first = s.find(" Enter new ");
  EXPECT_EQ(s.substr(first, s.find('>', first) - first), " Enter new values for sig-0, sig-1 and sig-2 ");
  EXPECT_EQ(itype, -3);

  // Strain groups: type 4 asks them with "&", type 5 with "and".
  itype = 4;
  // Four slashes pass the groups before the strain terms; the single 1 sets S400 (coef[13]) and
  // leaves S040 & S004 to be asked again.
  s = run(ProfileKind::XC, 'C', 1, 1, slashes(4) + "1\n" + slashes(8));
  EXPECT_EQ(coef[13], 1.0f);
  EXPECT_NE(s.find(" Enter new values for S400, S040 & S004 >"), std::string::npos);
  EXPECT_NE(s.find(" Enter new values for S040 & S004 >"), std::string::npos);
  itype = 5;
  s = run(ProfileKind::XC, 'C', 1, 1, slashes(12));
  EXPECT_NE(s.find(" Enter new value for D11, D22 and D33 >"), std::string::npos);
}

TEST_F(ProfileCoef, NewFlagsByGroup) {
  // Twelve Y answers cover the first twelve flags of the trigonal and hexagonal cases.
  const std::string TWELVE_YES = "Y Y Y Y Y Y Y Y Y Y Y Y\n";
  struct Case {
    const char* what;
    ProfileKind kind;
    int type, laue;
    std::string script, flags;  // flags 1.. as left, from all 'x'
    std::vector<std::string> prompts;
  } cases[] = {
      {"a slash keeps the rest of a group", ProfileKind::XC, 1, 1, "/\nY N Y\n", "xxxYNYxx",
       {" Enter refinement codes for U, V and W (Y/<N>) >", " Enter refinement codes for asym, F1 and F2 (Y/<N>) >"}},
      {"a slash in the second strain group of a trigonal phase", ProfileKind::XC, 4, 6,
       TWELVE_YES + "N N N\n/\n", "YYYYYYYYYYYYNNNxxx",
       {" Enter refinement codes for S130 and S211 (Y/<N>) >"}},
      {"the same on hexagonal axes", ProfileKind::XC, 4, 8, TWELVE_YES + "N N N\n/\n", "YYYYYYYYYYYYNNNxxx",
       {" Enter refinement codes for S301 and S211 (Y/<N>) >"}},
      {"tetragonal flags in two groups", ProfileKind::NC, 4, 4, "/\n/\n/\n/\nY\n/\n/\n", "xxxxxxxxxxxxYxxxxx",
       {" Enter refinement codes for S400, S004 and S220 (Y/<N>) >", " Enter refinement codes for S004 and S220 (Y/<N>) >",
        " Enter refinement codes for S202 and S310 (Y/<N>) >"}},
      {"time-of-flight names take flags, L terms codes", ProfileKind::NT, 3, 1, std::string(7, '/') + "\n" + "/\n/\n/\n/\n/\n/\n",
       "xxxx", {" Enter refinement flags for alp, bet-0 and bet-1 (Y/<N>) >", " Enter refinement codes for L11, L22 and L33 (Y/<N>) >"}},
      {"negative type: moderator flags not asked", ProfileKind::NT, -1, 1, "y y y\n/\n/\n", "xxxxyyyxxxxx",
       {" Enter refinement flags for sig-0, sig-1 and sig-2 (Y/<N>) >"}},
      {"energy-dispersive second group", ProfileKind::XE, 1, 1, "/\nY\n/\n", "xxxYx",
       {" Enter refinement code for ds and cds (Y/<N>) >", " Enter refinement code for cds (Y/<N>) >"}},
  };
  for (const Case& c : cases) {
    itype = c.type;
    // Flags start as 'x', so any flag the editor does not set shows as 'x' in the expected
    // strings.
    flags = std::string(36, 'x');
    // Forty spare empty lines answer any remaining questions without setting their flags. The
    // negative-type case shows the typed "y" stored as lowercase.
    const std::string s = run(c.kind, 'V', c.laue, 1, c.script + std::string(40, '\n'));
    EXPECT_EQ(flags.substr(0, c.flags.size()), c.flags) << c.what;
    for (const std::string& p : c.prompts) EXPECT_NE(s.find(p), std::string::npos) << c.what << ": " << p;
  }
  // The negative type never asks the moderator group.
  itype = -1;
  // With only empty answers, the listing must never show alp-0.
  const std::string s = run(ProfileKind::NT, 'V', 1, 1, std::string(40, '\n'));
  EXPECT_EQ(s.find("alp-0"), std::string::npos);
}

TEST_F(ProfileCoef, TypesWithoutAFunctionAndBadModes) {
  struct Case {
    ProfileKind kind;
    int type;
    char mode;
    const char* line;
    int type_after;
  } cases[] = {
      {ProfileKind::XC, 7, 'C', " Profile function not installed", 0},
      {ProfileKind::XC, 7, 'L', " Profile function not installed", 7},
      {ProfileKind::XE, 3, 'V', " Profile function not installed", 3},
      {ProfileKind::NC, 0, 'L', " Profile function not installed", 0},
      {ProfileKind::NT, -6, 'C', " Profile option not installed", 0},
      {ProfileKind::NT, 6, 'V', " Profile option not installed", 6},
      {ProfileKind::XC, 1, 'Q', " ****** Illegal option - Programming ERROR ******", 1},
  };
  for (const Case& c : cases) {
    itype = c.type;
    ncof = 11;
    coef[1] = 3.0f;
    // The screen must be exactly the one message line, with ncof and coef[1] untouched. Mode C on
    // a type without a function resets the type to 0, while L and V leave it as it was.
    const std::string s = run(c.kind, c.mode, 1, 1, "1\n");
    EXPECT_EQ(s, std::string(c.line) + "\n") << c.type << c.mode;
    EXPECT_EQ(itype, c.type_after) << c.type << c.mode;
    EXPECT_EQ(ncof, 11);
    EXPECT_EQ(coef[1], 3.0f);
  }
}

}  // namespace
}  // namespace vorn
