// Tables of the space-group symbol interpreter: the 33-character symbol alphabet, the generator
// dispatch by code distance, lattice types with their centring vectors (and the vectors of the
// translation-conflict test), the Laue-class, crystal-system, lattice and polar-axis names of the
// description, the texts of the equivalent positions, the error messages and the 64-entry
// operation-flag table keyed by rotation.
#include "editors/phase/sgsym_tables.h"

#include <array>
#include <utility>

#include "editors/phase/symop.h"
#include "lib/base/stop.h"

namespace vorn::sgtab {

namespace {

// Position = code. Lower-case letters map to their capitals below, "h" to "H".
constexpr std::string_view kAlphabet = " CBAPFIRMND123456-/H.cbapfirmndh\t";
static_assert(kAlphabet.size() == NALPHA);

// Distance |code - 5| -> symbol: A F glide a, B I glide b, C R glide c, then m n d 1 2 3 4 (5) 6,
// then "-", "/" and "H", which name no generator.
constexpr std::array<Sym, 16> kDispatch = {
    NONE,                          // 0: P (rejected before use)
    GL_A, GL_B, GL_C, MIRROR, GL_N, GL_D,  // 1-6
    ONE, TWO, THREE, FOUR,         // 7-10
    NONE,                          // 11: 5
    SIX,                           // 12
    NONE, NONE, NONE};             // 13-15: "-", "/", "H"

// LATTYP by lattice letter code 2-8: C B A P F I R.
constexpr std::array<int, 7> kLatticeOfCode = {4, 3, 2, 1, 6, 5, 7};

struct Centring {
  int count;
  int v[4][3];  // twelfths; vector 1 is the origin
};
// By LATTYP: P A B C I F R.
constexpr std::array<Centring, 7> kCentring = {{
    {1, {{0, 0, 0}}},
    {2, {{0, 0, 0}, {0, 6, 6}}},
    {2, {{0, 0, 0}, {6, 0, 6}}},
    {2, {{0, 0, 0}, {6, 6, 0}}},
    {2, {{0, 0, 0}, {6, 6, 6}}},
    {4, {{0, 0, 0}, {0, 6, 6}, {6, 0, 6}, {6, 6, 0}}},
    {3, {{0, 0, 0}, {4, 8, 8}, {8, 4, 4}}},
}};
// The conflict test knows no rhombohedral centring: R tries the origin only.
constexpr std::array<Centring, 7> kConflict = {{
    kCentring[0], kCentring[1], kCentring[2], kCentring[3], kCentring[4], kCentring[5],
    {1, {{0, 0, 0}}},
}};

// By LAUE 1-14.
constexpr std::array<std::string_view, 14> kLaueName = {
    "1bar  ", "2/m   ", "mmm   ", "4/m   ", "4/mmm ", "3bar  ", "3bar m",
    "3bar  ", "3barm1", "3bar1m", "6/m   ", "6/mmm ", "m 3   ", "m3m   "};
constexpr std::array<std::string_view, 14> kSystemName = {
    "triclinic   ", "monoclinic  ", "orthorhombic", "tetragonal  ", "tetragonal  ",
    "trigonal    ", "trigonal    ", "trigonal    ", "trigonal    ", "trigonal    ",
    "hexagonal   ", "hexagonal   ", "cubic       ", "cubic       "};
// By LATTYP 1-7.
constexpr std::array<std::string_view, 7> kLatticeName = {
    "  primitive ", " A-centered ", " B-centered ", " C-centered ",
    " I-centered ", " F-centered ", " R-centered "};
// By POLAR 1-8.
constexpr std::array<std::string_view, 8> kPolarText = {"x  ", "y  ", "x y", "z  ", "x z", "y z", "xyz", "111"};
// By twelfths 0-11; odd twelfths cannot come from a valid group.
constexpr std::array<std::string_view, 12> kTranslationText = {
    "   ", "ERR", "1/6", "1/4", "1/3", "ERR", "1/2", "ERR", "2/3", "3/4", "5/6", "ERR"};
// By 2 R(i,1) + 3 R(i,2) + 4 R(i,3) = -4 .. 4.
constexpr std::array<std::string_view, 9> kAxisText = {"-Z", "-Y", "-X", "X-Y", "ERR", "Y-X", "X", "Y", "Z"};

constexpr std::array<std::pair<int, std::string_view>, 23> kMessages = {{
    {1, "Less than 2 operator fields were found"},
    {2, "Illegal Lattice type, not P, A, B, C, I, F or R"},
    {3, "Rhombohedral lattice without a 3-axis"},
    {4, "Minus sign does not preceed 1, 2, 3, 4 or 6"},
    {6, "1st operator in a field was a space. Impossible"},
    {7, "Character outside the range of operator symbols"},
    {8, "An A-glide mirror normal to A"},
    {9, "A B-glide mirror normal to B"},
    {10, "A C-glide mirror normal to C"},
    {11, "D-glide in a primitive lattice"},
    {12, "A 4-axis not in the 2nd operator field"},
    {13, "A 6-axis not in the 2nd operator field"},
    {14, "More than 24 matrices needed to define group"},
    {15, "More than 24 matrices needed to define group"},
    {16, "Improper construction of a rotation operator"},
    {17, "No mirror following a /"},
    {18, "A translation conflict between operators"},
    {19, "The 2bar operator is not allowed"},
    {20, "3 fields are legal only in R & m3 cubic groups"},
    {21, "Syntax error. Expected I-43d at this point."},
    {23, "A or B centered tetragonal?   IMPOSSIBLE"},
    {25, "Either a 5-axis anywhere or a 3-axis in field"},
    {29, "Illegal character in the space group symbol"},
}};

// Operation-flag index by rotation; each rotation once.
struct FlagRow {
  int flag;
  std::string_view rotation;
};
constexpr std::array<FlagRow, 64> kFlagRows = {{
    {0, "x,y,z"}, {0, "z,x,y"}, {0, "y,z,x"}, {0, "-z,x,-y"}, {0, "y,-z,-x"}, {0, "z,-x,-y"},
    {0, "-y,-z,x"}, {0, "-z,-x,y"}, {0, "-y,z,-x"}, {0, "-y,x-y,z"}, {0, "-x+y,-x,z"},
    {7, "-x,-y,-z"}, {7, "-z,-x,-y"}, {7, "-y,-z,-x"}, {7, "z,-x,y"}, {7, "-y,z,x"}, {7, "-z,x,y"},
    {7, "y,z,-x"}, {7, "z,x,-y"}, {7, "y,-z,x"}, {7, "y,-x+y,-z"}, {7, "x-y,x,-z"},
    {1, "x,y,-z"},
    {6, "-x,-y,z"},
    {2, "x,-y,z"},
    {5, "-x,y,-z"},
    {4, "-x,y,z"}, {4, "-x+y,y,z"}, {4, "x,x-y,z"},
    {3, "x,-y,-z"}, {3, "x-y,-y,-z"}, {3, "-x,-x+y,-z"},
    {98, "-y,-x,z"},
    {99, "y,x,-z"},
    {8, "y,x,z"}, {8, "-z,y,-x"}, {8, "z,y,x"}, {8, "x,-z,-y"}, {8, "x,z,y"}, {8, "-x,-x+y,z"}, {8, "x-y,-y,z"},
    {12, "-y,-x,-z"}, {12, "z,-y,x"}, {12, "-z,-y,-x"}, {12, "-x,z,y"}, {12, "-x,-z,-y"}, {12, "x,x-y,-z"},
    {12, "-x+y,y,-z"},
    {16, "-y,x,z"}, {16, "y,-x,z"}, {16, "-z,y,x"}, {16, "z,y,-x"}, {16, "x,-z,y"}, {16, "x,z,-y"},
    {16, "x-y,x,z"}, {16, "y,-x+y,z"},
    {23, "y,-x,-z"}, {23, "-y,x,-z"}, {23, "z,-y,-x"}, {23, "-z,-y,x"}, {23, "-x,z,-y"}, {23, "-x,-z,y"},
    {23, "-x+y,-x,-z"}, {23, "-y,x-y,-z"},
}};

struct FlagCode {
  int code;
  int flag;
};

const std::array<FlagCode, 64>& flag_codes() {
  static const std::array<FlagCode, 64> codes = [] {
    std::array<FlagCode, 64> out{};
    for (std::size_t i = 0; i < kFlagRows.size(); ++i) {
      SymOp op;
      if (!parse_triplet(kFlagRows[i].rotation, op)) stop_error("Bad operation-flag table row");
      out[i] = {op.packed_rotation_code(), kFlagRows[i].flag};
    }
    return out;
  }();
  return codes;
}

template <class Arr>
auto pick(const Arr& a, int i1, typename Arr::value_type fallback) {
  return (i1 >= 1 && i1 <= static_cast<int>(a.size())) ? a[static_cast<std::size_t>(i1 - 1)] : fallback;
}

}  // namespace

int char_code(char c) {
  std::size_t at = kAlphabet.find(c);
  if (c == '\0' || at == std::string_view::npos) return 0;
  int code = static_cast<int>(at) + 1;
  if (code >= 22 && code <= 31) return code - 20;
  if (code == 32) return H;
  return code;
}

Sym dispatch(int distance) { return (distance >= 0 && distance <= 15) ? kDispatch[static_cast<std::size_t>(distance)] : NONE; }

int lattice_type(int code) { return (code >= 2 && code <= 8) ? kLatticeOfCode[static_cast<std::size_t>(code - 2)] : 0; }

int centring_count(int lattyp) { return pick(kCentring, lattyp, Centring{1, {}}).count; }

const int* centring_twelfths(int lattyp, int v) {
  static constexpr int origin[3] = {0, 0, 0};
  if (lattyp < 1 || lattyp > 7 || v < 1 || v > 4) return origin;
  return kCentring[static_cast<std::size_t>(lattyp - 1)].v[v - 1];
}

int conflict_vector_count(int lattyp) { return pick(kConflict, lattyp, Centring{1, {}}).count; }

const int* conflict_vector(int lattyp, int v) {
  static constexpr int origin[3] = {0, 0, 0};
  if (lattyp < 1 || lattyp > 7 || v < 1 || v > 4) return origin;
  return kConflict[static_cast<std::size_t>(lattyp - 1)].v[v - 1];
}

std::string_view laue_name(int laue) { return pick(kLaueName, laue, "      "); }
std::string_view system_name(int laue) { return pick(kSystemName, laue, "            "); }
std::string_view lattice_name(int lattyp) { return pick(kLatticeName, lattyp, "            "); }
std::string_view polar_text(int polar) { return pick(kPolarText, polar, "   "); }
std::string_view translation_text(int twelfths) { return pick(kTranslationText, twelfths + 1, "ERR"); }
std::string_view axis_text(int sum) { return pick(kAxisText, sum + 5, "ERR"); }

std::string_view error_message(int code) {
  for (const auto& [c, text] : kMessages)
    if (c == code) return text;
  return "";
}

int operation_flag(int packed_code) {
  for (const FlagCode& fc : flag_codes())
    if (fc.code == packed_code) return fc.flag;
  return -1;
}

}  // namespace vorn::sgtab
