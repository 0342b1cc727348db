// The fixed tables of site symmetry (data in sitesym_tables.cpp): the rotations that carry a bit of
// the site mask, the site point groups by mask, and the coordinate and Uij constraint classes.
// Owns nothing that changes; sitesym.cpp walks them. Never index them without the accessors.
#pragma once
#include <array>
#include <string_view>

namespace vorn::sitetab {

inline constexpr int NSITEBIT = 30;   // rotation bits 1-30
inline constexpr int HEXBIT = 31;     // bit of a group of Laue class 8-12
inline constexpr int NSITEPG = 151;   // point-group rows
inline constexpr int NXYZCLASS = 28;  // coordinate-constraint classes
inline constexpr int NUIJCLASS = 29;  // Uij-constraint classes

// Rotations of one bit as triplets without translations; the second is the hexagonal-axes
// rotation sharing the bit, or empty.
struct SiteBit {
  std::string_view cubic;
  std::string_view hexagonal;
};
const SiteBit& site_bit(int bit);  // bit 1-30

struct SitePointGroup {
  std::string_view symbol;  // 8 characters
  int mask;                 // bit b is 1 << (b - 1); bit 31 marks the hexagonal family
  int xyz_class;            // 1-28
  int uij_class;            // 1-29
};
const SitePointGroup& site_point_group(int row);  // row 1-151

// Parameter numbers (0: fixed) and factors of x, y, z, or of U11, U22, U33, U12, U13, U23.
struct XyzClass {
  std::array<int, 3> par;
  std::array<float, 3> fac;
};
struct UijClass {
  std::array<int, 6> par;
  std::array<float, 6> fac;
};
const XyzClass& xyz_class(int n);  // 1-28
const UijClass& uij_class(int n);  // 1-29

}  // namespace vorn::sitetab
