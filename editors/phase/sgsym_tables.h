// The fixed tables of the space-group symbol interpreter (data in sgsym_tables.cpp).
// Owns nothing that changes; the interpreter walks these, the tables hold no logic.
// Never index them without the range checks of the accessors below.
#pragma once
#include <string_view>

namespace vorn::sgtab {

// Character codes of the symbol alphabet (position in kAlphabet, 1-based).
enum Code : int {
  BLANK = 1, C = 2, B = 3, A = 4, P = 5, F = 6, I = 7, R = 8, M = 9, N = 10, D = 11,
  D1 = 12, D2 = 13, D3 = 14, D4 = 15, D5 = 16, D6 = 17,
  MINUS = 18, SLASH = 19, H = 20, DOT = 21, TAB = 33
};
inline constexpr int NALPHA = 33;
// Code of one character after the lower-case mapping; 0 when it is not in the alphabet.
int char_code(char c);

// What an operator character stands for, by its distance |code - 5| (1-15).
enum Sym : int { GL_A, GL_B, GL_C, MIRROR, GL_N, GL_D, ONE, TWO, THREE, FOUR, SIX, NONE };
// NONE for the distances of 5, "-", "/" and "H"; distance outside 1-15 is not a symbol.
Sym dispatch(int distance);

// LATTYP of a lattice letter code (2-8), 0 for any other code.
int lattice_type(int code);
// Number of centring vectors and vector v (1-based, (0,0,0) first) in twelfths.
int centring_count(int lattyp);
const int* centring_twelfths(int lattyp, int v);
// Lattice vectors the translation-conflict test tries, in twelfths (R tries only the origin).
int conflict_vector_count(int lattyp);
const int* conflict_vector(int lattyp, int v);

// Names used in the description.
std::string_view laue_name(int laue);      // 6 characters
std::string_view system_name(int laue);    // 12 characters
std::string_view lattice_name(int lattyp); // 12 characters
std::string_view polar_text(int polar);    // 3 characters, POLAR 1-8
std::string_view translation_text(int twelfths);  // 3 characters
std::string_view axis_text(int sum);       // 2 R(i,1) + 3 R(i,2) + 4 R(i,3), -4..4
// The message of an error code, unpadded ("" for a code without one); written padded to 48.
std::string_view error_message(int code);

// Operation-flag index of a packed rotation code; -1 when the code is not in the table.
int operation_flag(int packed_code);

}  // namespace vorn::sgtab
