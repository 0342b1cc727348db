// Profile-type tables: captions, listing lines (label, value format, flag), coefficient names,
// prompt groups and strain terms of every profile function of the four histogram kinds.
// Constant-wavelength neutron histograms use the X-ray tables; their listing shows the Gaussian
// terms (marked g below) with one decimal.
#include "editors/histogram/profile_tables.h"

namespace vorn::proftab {
namespace {

// Marks the Gaussian items, which a constant-wavelength neutron listing prints with F8.1 instead
// of their own format.
constexpr bool g = true;

// ---- energy-dispersive X-ray ----

const TypeTable XE1 = {
    1,
    {" Profile coefficients for Gaussian function"},
    {{{1, " #1(A)    = ", "F8.5"}, {2, " #2(B)    = ", "F8.5"}, {3, " #3(C)    = ", "F8.5"}},
     {{4, " #4(ds)   = ", "F8.4"}, {5, " #5(cds)  = ", "F8.4"}}},
    {"A", "B", "C", "ds", "cds"},
    {{3, "Enter new values for A, B and C", "Enter refinement codes for A, B and C (Y/<N>)"},
     {2, "Enter new value for ds and cds", "Enter refinement code for ds and cds (Y/<N>)"}},
};

// Nine coefficients and no strain terms. Each group brings its own first flag prompt and the later
// prompts are built, so the second flag of the first group is asked as "Enter refinement codes for
// B and C (Y/<N>)".
const TypeTable XE2 = {
    2,
    {" Profile coefficients for pseudo-Voigt function", "  J. Appl. Cryst. 30, 1008-1015 (1997)",
     "  J. Appl. Cryst. 20, 79-83 (1987)"},
    {{{1, " #1(A)    = ", "F8.5"}, {2, " #2(B)    = ", "F8.5"}, {3, " #3(C)    = ", "F8.5"}},
     {{4, " #4(ds)   = ", "F8.4"}, {5, " #5(cds)  = ", "F8.4"}, {6, " #6(LX)   = ", "F8.3"}},
     {{7, " #7(LY)   = ", "F8.3"}, {8, " #8(ptec) = ", "F8.3"}, {9, " #9(stec) = ", "F8.3"}}},
    {"A", "B", "C", "ds", "cds", "LX", "LY", "ptec", "stec"},
    {{3, "Enter new values for A, B and C", "Enter refinement codes for A, B and C (Y/<N>)"},
     {3, "Enter new value for ds, cds and LX", "Enter refinement code for ds, cds and LX (Y/<N>)"},
     {3, "Enter new value for LY, ptec and stec", "Enter refinement code for LY, ptec and stec (Y/<N>)"}},
};

// ---- constant-wavelength X-ray and neutron ----

const TypeTable XC1 = {
    1,
    {" Profile coefficients for Simpson's rule integration of Gaussian function",
     "  J. Appl. Cryst. 15, 615-620 (1982)", "  J. Appl. Cryst. 8, 615-618 (1975)",
     "  J. Appl. Cryst. 10, 12-13 (1977)"},
    {{{1, " #1(U)    = ", "F8.3", g}, {2, " #2(V)    = ", "F8.3", g}, {3, " #3(W)    = ", "F8.3", g}},
     {{4, " #4(asym) = ", "F8.4"}, {5, " #5(F1)   = ", "F8.3"}, {6, " #6(F2)   = ", "F8.3"}}},
    {"U", "V", "W", "asym", "F1", "F2"},
    {{3, "Enter new values for U, V and W", "Enter refinement codes for U, V and W (Y/<N>)"},
     {3, "Enter new values for asym, F1 and F2", "Enter refinement codes for asym, F1 and F2 (Y/<N>)"}},
};

// Eighteen coefficients with no strain kind, so ncof is just the 18 names; its groups carry no
// flag prompts, so every flag prompt is built from the names.
const TypeTable XC2 = {
    2,
    {" Profile coefficients for Simpson's rule integration of pseudovoigt function",
     "  J. Appl. Cryst. 15, 615-620 (1982)", "  J. Appl. Cryst. 20, 79-83 (1987)"},
    {{{1, " #1(GU)   = ", "F8.3", g}, {2, " #2(GV)   = ", "F8.3", g}, {3, " #3(GW)   = ", "F8.3", g}},
     {{4, " #4(LX)   = ", "F8.3"}, {5, " #5(LY)   = ", "F8.3"}, {6, " #6(trns) = ", "F8.3"}},
     {{7, " #7(asym) = ", "F8.4"}, {8, " #8(shft) = ", "F8.4"}, {9, " #9(GP)   = ", "F8.3", g}},
     {{10, " #10(stec)= ", "F8.2"}, {11, " #11(ptec)= ", "F8.2"}, {12, " #12(sfec)= ", "F8.2"}},
     {{13, " #13(L11) = ", "F8.3"}, {14, " #14(L22) = ", "F8.3"}, {15, " #15(L33) = ", "F8.3"}},
     {{16, " #16(L12) = ", "F8.3"}, {17, " #17(L13) = ", "F8.3"}, {18, " #18(L23) = ", "F8.3"}}},
    {"GU", "GV", "GW", "LX", "LY", "trns", "asym", "shft", "GP", "stec", "ptec", "sfec", "L11", "L22", "L33", "L12",
     "L13", "L23"},
    {{3, "Enter new values for GU, GV and GW"},
     {3, "Enter new values for LX, LY and trns"},
     {3, "Enter new value for asym, shft and GP"},
     {3, "Enter new value for stec, ptec and sfec"},
     {3, "Enter new value for L11, L22 and L33"},
     {3, "Enter new value for L12, L13 and L23"}},
};

// Shared by types 3, 4 and 5; types 4 and 5 each add one line of their own.
const std::vector<std::string_view> AXIAL_CAPTIONS = {
    " Pseudovoigt profile coefficients as parameterized in", "  J. Appl. Cryst. 20, 79-83 (1987)",
    " Asymmetry correction for axial divergence: J. Appl. Cryst. 27, 892-900 (1994)"};
// Printed before new values are asked, for types 3 and 5 only; type 4 gives no note.
const std::vector<std::string_view> AXIAL_NOTE = {
    " Pseudovoigt function with axial divergence asymmetry correction, J Appl Cryst 27, 892 (1994)",
    " 2S=sample height, 2H=detector height, L=radius"};

// Types 3 and 5 share their first thirteen coefficients, lines and groups.
const std::vector<std::vector<Item>> AXIAL_LINES = {
    {{1, " #1(GU)   = ", "F8.3", g}, {2, " #2(GV)   = ", "F8.3", g}, {3, " #3(GW)   = ", "F8.3", g}},
    {{4, " #4(GP)   = ", "F8.3", g}, {5, " #5(LX)   = ", "F8.3"}, {6, " #6(LY)   = ", "F8.3"}},
    {{7, " #7(S/L)  = ", "F8.4"}, {8, " #8(H/L)  = ", "F8.4"}},
    {{9, " #9(trns) = ", "F8.2"}, {10, " #10(shft)= ", "F8.4"}},
    {{11, " #11(stec)= ", "F8.2"}, {12, " #12(ptec)= ", "F8.2"}, {13, " #13(sfec)= ", "F8.2"}}};
// Name i belongs to coefficient i, because groups_of numbers the names by position; the names must
// keep the order of AXIAL_LINES.
const std::vector<std::string_view> AXIAL_NAMES = {"GU",   "GV",   "GW",   "GP",   "LX",   "LY",  "S/L",
                                                   "H/L",  "trns", "shft", "stec", "ptec", "sfec"};
// 4 + 2 + 2 + 2 + 3 = 13 coefficients. Because these prompts use " & ", the later prompts of a
// group join with " & " as well; the second value of the S/L group is asked as "Enter new values
// for H/L".
const std::vector<Group> AXIAL_GROUPS = {{4, "Enter new values for GU, GV, GW & GP"},
                                         {2, "Enter new values for LX & LY"},
                                         {2, "Enter new values for S/L & H/L"},
                                         {2, "Enter new value for trns & shft"},
                                         {3, "Enter new value for stec, ptec & sfec"}};

// Copies the first list and appends the second, so the shared lists stay whole for the types that
// use them unchanged.
template <class T>
std::vector<T> join(std::vector<T> a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Numbers 14-19 follow the thirteen shared coefficients.
const std::vector<std::vector<Item>> XC_L_LINES = {
    {{14, " #14(L11) = ", "F8.3"}, {15, " #15(L22) = ", "F8.3"}, {16, " #16(L33) = ", "F8.3"}},
    {{17, " #17(L12) = ", "F8.3"}, {18, " #18(L13) = ", "F8.3"}, {19, " #19(L23) = ", "F8.3"}}};

// Nineteen coefficients, no moderator terms and no strain terms, so its strain label is empty.
const TypeTable XC3 = {
    3,
    AXIAL_CAPTIONS,
    join(AXIAL_LINES, XC_L_LINES),
    join(AXIAL_NAMES, {"L11", "L22", "L33", "L12", "L13", "L23"}),
    join(AXIAL_GROUPS, {{3, "Enter new value for L11, L22 and L33"}, {3, "Enter new value for L12, L13 and L23"}}),
    0,
    Strain::None,
    {},
    AXIAL_NOTE,
};

// Caption line added for both anisotropic-strain types.
const std::string_view MICROSTRAIN = " Microstrain broadening: J. Appl. Cryst. 32, 281-289 (1999)";
// Label layout of the anisotropic strain terms: coefficient 13 named S400 is labelled " #13(S400 )
// = ".
const std::string_view S_LABEL = "(' #',I2,'(',A,' ) = ')";

// Has its own lines and names, since ptec moves to #6 and eta joins at #12. The strain terms start
// at #13, so a phase of Laue class 13 or 14 has 12 + 2 = 14 coefficients.
const TypeTable XC4 = {
    4,
    join(AXIAL_CAPTIONS, {MICROSTRAIN}),
    {{{1, " #1(GU)   = ", "F8.3", g}, {2, " #2(GV)   = ", "F8.3", g}, {3, " #3(GW)   = ", "F8.3", g}},
     {{4, " #4(GP)   = ", "F8.3", g}, {5, " #5(LX)   = ", "F8.3"}, {6, " #6(ptec) = ", "F8.2"}},
     {{7, " #7(trns) = ", "F8.2"}, {8, " #8(shft) = ", "F8.4"}, {9, " #9(sfec) = ", "F8.2"}},
     {{10, " #10(S/L) = ", "F8.4"}, {11, " #11(H/L) = ", "F8.4"}, {12, " #12(eta) = ", "F8.4"}}},
    {"GU", "GV", "GW", "GP", "LX", "ptec", "trns", "shft", "sfec", "S/L", "H/L", "eta"},
    {{3, "Enter new values for GU, GV & GW"},
     {3, "Enter new values for GP, LX & ptec"},
     {3, "Enter new values for trns, shft & sfec"},
     {3, "Enter new values for S/L, H/L & eta"}},
    0,
    Strain::S,
    S_LABEL,
};

// The thirteen shared coefficients, then the generalized-strain terms from #14, labelled without
// the blank before the parenthesis; Laue class 1 gives 13 + 6 = 19 coefficients.
const TypeTable XC5 = {
    5,
    join(AXIAL_CAPTIONS, {" Includes generalized strain components"}),
    AXIAL_LINES,
    AXIAL_NAMES,
    AXIAL_GROUPS,
    0,
    Strain::D,
    "(' #',I2,'(',A,') = ')",
    AXIAL_NOTE,
};

// ---- time-of-flight neutron ----

const TypeTable NT1 = {
    1,
    {" Profile coefficients for the three-parameter exponential convolution function of",
     "  J. Appl. Cryst., 15,581-589(1982)", " as modified, unpublished (1983)"},
    {{{1, " #1(alp-0) = ", "F8.4"}, {3, " #3(bet-0) = ", "1PE12.4"}, {5, " #5(sig-0) = ", "F10.3"}},
     {{2, " #2(alp-1) = ", "F8.4"}, {4, " #4(bet-1) = ", "1PE12.4"}, {6, " #6(sig-1) = ", "F10.3"}},
     {{8, " #8(rstr ) = ", "F8.3"}, {9, " #9(rsta ) = ", "F12.3"}, {7, " #7(sig-2) = ", "F10.3"}},
     {{10, " #10(rsca) = ", "F8.3"}, {11, " #11(s1ec) = ", "F12.2"}, {12, " #12(s2ec) = ", "F10.2"}}},
    {"alp-0", "alp-1", "bet-0", "bet-1", "sig-0", "sig-1", "sig-2", "rstr", "rsta", "rsca", "s1ec", "s2ec"},
    {{2, "Enter new values for alp-0 and alp-1", {}, true},
     {2, "Enter new values for bet-0 and bet-1", {}, true},
     {3, "Enter new values for sig-0, sig-1 and sig-2", {}, true},
     {2, "Enter new value for rstr and rsta", {}, true},
     {3, "Enter new value for rsca, s1ec and s2ec", {}, true}},
    4,
};

// With moderator 4, a negative type zeroes coefficients 1-4 and skips the alp and beta/switch
// groups. All of its groups carry the flag word, so its flag prompts say "flag" rather than
// "code".
const TypeTable NT2 = {
    2,
    {" Profile coefficients for the convolution of a moderator pulse-shape function",
     " with the pseudo-Voigt function", "  J. Appl. Cryst. 19, 63-64 (1986)", " with an extension, unpublished (1986)"},
    {{{1, " #1 (alp-0) = ", "F8.4"}, {5, " #5 (sig-0) = ", "F8.2"}, {8, " #8 (gam-0) = ", "F8.2"}},
     {{2, " #2 (alp-1) = ", "F8.4"}, {6, " #6 (sig-1) = ", "F8.2"}, {9, " #9 (gam-1) = ", "F8.2"}},
     {{3, " #3 (beta ) = ", "F8.2"}, {7, " #7 (sig-2) = ", "F8.2"}, {10, " #10(gam-2) = ", "F8.2"}},
     {{4, " #4(switch) = ", "F8.2"}, {11, " #11(ptec ) = ", "F8.2"}, {12, " #12(stec ) = ", "F8.2"}},
     {{13, " #13(difc ) = ", "F8.2"}, {14, " #14(difa ) = ", "F8.2"}, {15, " #15(zero ) = ", "F8.2"}}},
    {"alp-0", "alp-1", "beta", "switch", "sig-0", "sig-1", "sig-2", "gam-0", "gam-1", "gam-2", "ptec", "stec", "difc",
     "difa", "zero"},
    {{2, "Enter new values for alp-0 and alp-1", {}, true},
     {2, "Enter new values for beta and switch", {}, true},
     {3, "Enter new values for sig-0, sig-1 and sig-2", {}, true},
     {3, "Enter new values for gam-0, gam-1 and gam-2", {}, true},
     {2, "Enter new values for ptec and stec", {}, true},
     {3, "Enter new value for difc, difa and zero", {}, true}},
    4,
};

// Shared by types 3, 4 and 5.
const std::vector<std::string_view> EPV_CAPTIONS = {" Profile coefficients for exponential pseudovoigt",
                                                    " convolution, unpublished (1990)"};

// Types 3 and 5 share their first fifteen coefficients, lines and groups.
const std::vector<std::vector<Item>> EPV_LINES = {
    {{1, " #1 (alp  ) = ", "F8.4"}, {2, " #2 (bet-0) = ", "F8.6"}, {3, " #3 (bet-1) = ", "F8.6"}},
    {{4, " #4 (sig-0) = ", "F8.1"}, {5, " #5 (sig-1) = ", "F8.1"}, {6, " #6 (sig-2) = ", "F8.1"}},
    {{7, " #7 (gam-0) = ", "F8.2"}, {8, " #8 (gam-1) = ", "F8.2"}, {9, " #9 (gam-2) = ", "F8.2"}},
    {{10, " #10(gsf  ) = ", "F8.2"}, {11, " #11(g1ec ) = ", "F8.2"}, {12, " #12(g2ec ) = ", "F8.2"}},
    {{13, " #13(rstr ) = ", "F8.3"}, {14, " #14(rsta ) = ", "F8.3"}, {15, " #15(rsca ) = ", "F8.3"}}};
// Fifteen names in coefficient order, matching EPV_LINES.
const std::vector<std::string_view> EPV_NAMES = {"alp",   "bet-0", "bet-1", "sig-0", "sig-1",
                                                 "sig-2", "gam-0", "gam-1", "gam-2", "gsf",
                                                 "g1ec",  "g2ec",  "rstr",  "rsta",  "rsca"};
// Five groups of three. With moderator 3, a negative type skips only the first group, whose last
// coefficient is bet-1 (#3).
const std::vector<Group> EPV_GROUPS = {{3, "Enter new values for alp, bet-0 and bet-1", {}, true},
                                       {3, "Enter new values for sig-0, sig-1 and sig-2", {}, true},
                                       {3, "Enter new values for gam-0, gam-1 and gam-2", {}, true},
                                       {3, "Enter new value for gsf, g1ec and  g2ec", {}, true},
                                       {3, "Enter new value for rstr, rsta and rsca", {}, true}};

// Twenty-one coefficients. The L groups lack the flag word, so their flag prompts say "code" while
// the earlier groups say "flag".
const TypeTable NT3 = {
    3,
    EPV_CAPTIONS,
    join(EPV_LINES,
         {{{16, " #16(L11)   = ", "F8.3"}, {17, " #17(L22)   = ", "F8.3"}, {18, " #18(L33)   = ", "F8.3"}},
          {{19, " #19(L12)   = ", "F8.3"}, {20, " #20(L13)   = ", "F8.3"}, {21, " #21(L23)   = ", "F8.3"}}}),
    join(EPV_NAMES, {"L11", "L22", "L33", "L12", "L13", "L23"}),
    join(EPV_GROUPS, {{3, "Enter new value for L11, L22 and L33"}, {3, "Enter new value for L12, L13 and L23"}}),
    3,
};

// Twelve named terms, followed by the anisotropic strain terms from #13. The one-term eta group
// has no flag word, so it asks "Enter refinement code for eta (Y/<N>)".
const TypeTable NT4 = {
    4,
    join(EPV_CAPTIONS, {MICROSTRAIN}),
    {{{1, " #1 (alp  ) = ", "F8.4"}, {2, " #2 (bet-0) = ", "F8.6"}, {3, " #3 (bet-1) = ", "F8.6"}},
     {{4, " #4 (sig-1) = ", "F8.1"}, {5, " #5 (sig-2) = ", "F8.1"}},
     {{6, " #6 (gam-2) = ", "F8.2"}, {7, " #7 (g2ec ) = ", "F8.2"}, {8, " #8 (gsf  ) = ", "F8.2"}},
     {{9, " #9 (rstr ) = ", "F8.3"}, {10, " #10(rsta ) = ", "F8.3"}, {11, " #11(rsca ) = ", "F8.3"}},
     {{12, " #12(eta  ) = ", "F8.4"}}},
    {"alp", "bet-0", "bet-1", "sig-1", "sig-2", "gam-2", "g2ec", "gsf", "rstr", "rsta", "rsca", "eta"},
    {{3, "Enter new values for alp, bet-0 and bet-1", {}, true},
     {2, "Enter new values for sig-1 and sig-2", {}, true},
     {3, "Enter new values for gam-2, g2ec and gsf", {}, true},
     {3, "Enter new value for rstr, rsta and rsca", {}, true},
     {1, "Enter new value for eta"}},
    3,
    Strain::S,
    S_LABEL,
};

// The fifteen shared coefficients, moderator 3, and the generalized-strain terms from #16.
const TypeTable NT5 = {
    5, EPV_CAPTIONS, EPV_LINES, EPV_NAMES, EPV_GROUPS, 3, Strain::D, "(' #',I2,'(',A,' ) = ')",
};

// Indexed by type minus one; type_table checks the range first.
const TypeTable* const XE_TYPES[] = {&XE1, &XE2};
const TypeTable* const XC_TYPES[] = {&XC1, &XC2, &XC3, &XC4, &XC5};
// Indices 0-4 hold time-of-flight types 1-5.
const TypeTable* const NT_TYPES[] = {&NT1, &NT2, &NT3, &NT4, &NT5};

// ---- strain terms by Laue class ----

// Anisotropic strain (type 4); Laue class 2 by unique axis a, b, other.
const StrainRow S_ROWS[] = {
    {{"S400", "S040", "S004", "S220", "S202", "S022", "S310", "S103", "S031", "S130", "S301", "S013", "S211", "S121",
      "S112"},
     {3, 3, 3, 3, 3},
     {3, 3, 3, 3, 3}},                                                                              // 1
    {{"S400", "S040", "S004", "S220", "S202", "S022", "S130", "S310", "S112"}, {3, 3, 3}, {3, 3, 3}},  // 2, other
    {{"S400", "S040", "S004", "S220", "S202", "S022"}, {3, 3}, {3, 3}},                               // 3
    {{"S400", "S004", "S220", "S202", "S310"}, {1, 2, 2}, {3, 2}},                                    // 4
    {{"S400", "S004", "S220", "S202"}, {2, 2}, {2, 2}},                                               // 5
    {{"S400", "S220", "S310", "S301", "S211"}, {3, 2}, {3, 2}, {"S400", "S220", "S310", "S130", "S211"}},  // 6
    {{"S400", "S220", "S310", "S211"}, {2, 2}, {2, 2}},                                               // 7
    {{"S400", "S004", "S202", "S310", "S211"}, {3, 2}, {3, 2}, {"S400", "S004", "S202", "S301", "S211"}},  // 8
    {{"S400", "S004", "S202", "S301"}, {2, 2}, {2, 2}},                                               // 9
    {{"S400", "S004", "S202", "S211"}, {2, 2}, {2, 2}},                                               // 10
    {{"S400", "S004", "S202"}, {3}, {3}},                                                             // 11
    {{"S400", "S004", "S202"}, {3}, {3}},                                                             // 12
    {{"S400", "S220"}, {2}, {2}},                                                                     // 13
    {{"S400", "S220"}, {2}, {2}},                                                                     // 14
};
// Laue class 2 with unique axis a (1); unique axis b (2) takes the next row, and any other axis
// takes row 2 of S_ROWS.
const StrainRow S_MONO_A = {{"S400", "S040", "S004", "S220", "S202", "S022", "S013", "S031", "S211"}, {3, 3, 3}, {3, 3, 3}};
// Like the row for unique axis a, nine terms asked in three groups of three.
const StrainRow S_MONO_B = {{"S400", "S040", "S004", "S220", "S202", "S022", "S301", "S103", "S121"}, {3, 3, 3}, {3, 3, 3}};

// Generalized strain (type 5); Laue class 2 by unique axis a, b, c, other (counted, not shown).
const StrainRow D_ROWS[] = {
    {{"D11", "D22", "D33", "D12", "D13", "D23"}, {3, 3}, {3, 3}},  // 1
    {{"D11", "D22", "D33", ""}, {3, 1}, {3, 1}},                   // 2, other
    {{"D11", "D22", "D33"}, {3}, {3}},                             // 3
    {{"D11", "D33"}, {2}, {2}},                                    // 4
    {{"D11", "D33"}, {2}, {2}},                                    // 5
    {{"D11", "D12"}, {2}, {2}},                                    // 6
    {{"D11", "D12"}, {2}, {2}},                                    // 7
    {{"D11", "D33"}, {2}, {2}},                                    // 8
    {{"D11", "D33"}, {2}, {2}},                                    // 9
    {{"D11", "D33"}, {2}, {2}},                                    // 10
    {{"D11", "D33"}, {2}, {2}},                                    // 11
    {{"D11", "D33"}, {2}, {2}},                                    // 12
    {{"D11"}, {1}, {1}},                                           // 13
    {{"D11"}, {1}, {1}},                                           // 14
};
// Laue class 2 with unique axis 1, 2 or 3. Each row adds one off-diagonal term to the three
// diagonal ones, asked as a group of three and a single.
const StrainRow D_MONO[] = {
    {{"D11", "D22", "D33", "D23"}, {3, 1}, {3, 1}},  // unique axis a
    {{"D11", "D22", "D33", "D13"}, {3, 1}, {3, 1}},  // b
    {{"D11", "D22", "D33", "D12"}, {3, 1}, {3, 1}},  // c
};

// Both row tables must cover Laue classes 1-14, which strain_row indexes as laue - 1.
static_assert(std::size(S_ROWS) == 14 && std::size(D_ROWS) == 14);

}  // namespace

// Type 0, negative types and numbers past the kind's last type all give null, so a time-of-flight
// type must be passed as its magnitude.
const TypeTable* type_table(ProfileKind kind, int type) {
  if (type < 1) return nullptr;
  switch (kind) {
    // Energy-dispersive histograms have only types 1 and 2.
    case ProfileKind::XE: return type <= 2 ? XE_TYPES[type - 1] : nullptr;
    case ProfileKind::XC:
    // Constant-wavelength neutron types share the five X-ray tables.
    case ProfileKind::NC: return type <= 5 ? XC_TYPES[type - 1] : nullptr;
    case ProfileKind::NT: return type <= 5 ? NT_TYPES[type - 1] : nullptr;
  }
  // Reached only for a kind outside the enum's four values.
  return nullptr;
}

const StrainRow& strain_row(Strain strain, int laue, int uniqax) {
  // Any class outside 1-14 is read as class 1, the row with every term: 15 anisotropic terms or 6
  // generalized terms.
  if (laue < 1 || laue > 14) laue = 1;
  // Generalized strain picks its row here; every other strain kind takes the anisotropic rows
  // below.
  if (strain == Strain::D) {
    // Unique axes 1-3 choose a monoclinic row. Any other value falls to row 2, whose empty fourth
    // term is counted but never listed or asked.
    if (laue == 2 && uniqax >= 1 && uniqax <= 3) return D_MONO[uniqax - 1];
    return D_ROWS[laue - 1];
  }
  // Only axes 1 and 2 are special here; axis 3 or any other value takes row 2 of S_ROWS.
  if (laue == 2 && uniqax == 1) return S_MONO_A;
  if (laue == 2 && uniqax == 2) return S_MONO_B;
  // Index laue - 1; class 5 gives four terms, which the listing prints two to a line.
  return S_ROWS[laue - 1];
}

}  // namespace vorn::proftab
