// One-based arrays for the system's tables, with checked indices: Array1 (sized at run time),
// Fixed1 (fixed size) and Table2 (two indices, column by column).
// Owns nothing but its elements; an index outside the table stops the program
// instead of touching memory that is not the table's.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace vorn {

[[noreturn]] void index_fault(long index, long lo, long hi);

template <class T>
class Array1 {
 public:
  Array1() = default;
  explicit Array1(int n, const T& init = T()) : v_(static_cast<std::size_t>(n > 0 ? n : 0), init) {}
  T& operator[](int i) {
    if (i < 1 || i > size()) index_fault(i, 1, size());
    return v_[static_cast<std::size_t>(i - 1)];
  }
  const T& operator[](int i) const {
    if (i < 1 || i > size()) index_fault(i, 1, size());
    return v_[static_cast<std::size_t>(i - 1)];
  }
  int size() const { return static_cast<int>(v_.size()); }
  bool in_range(int i) const { return i >= 1 && i <= size(); }
  void resize(int n, const T& init = T()) { v_.resize(static_cast<std::size_t>(n > 0 ? n : 0), init); }
  void fill(const T& x) { std::fill(v_.begin(), v_.end(), x); }
  T* data() { return v_.data(); }
  const T* data() const { return v_.data(); }
  auto begin() { return v_.begin(); }
  auto end() { return v_.end(); }
  auto begin() const { return v_.begin(); }
  auto end() const { return v_.end(); }
  std::vector<T>& vec() { return v_; }
  const std::vector<T>& vec() const { return v_; }

 private:
  std::vector<T> v_;
};

// A fixed table indexed from 1; an index outside it stops the program.
template <class T, int N>
struct Fixed1 {
  std::array<T, N> v{};
  T& operator[](int i) {
    if (i < 1 || i > N) index_fault(i, 1, N);
    return v[static_cast<std::size_t>(i - 1)];
  }
  const T& operator[](int i) const {
    if (i < 1 || i > N) index_fault(i, 1, N);
    return v[static_cast<std::size_t>(i - 1)];
  }
  static constexpr int size() { return N; }
};

// A fixed table indexed from 1 in both dimensions, as (element, entry) in the records of the system.
// An index outside the table stops the program.
template <class T, int NR, int NC>
struct Table2 {
  std::array<T, NR * NC> v{};
  T& operator()(int i, int j) { return v[at(i, j)]; }
  const T& operator()(int i, int j) const { return v[at(i, j)]; }
  static constexpr int rows() { return NR; }
  static constexpr int columns() { return NC; }

 private:
  static std::size_t at(int i, int j) {
    if (i < 1 || i > NR) index_fault(i, 1, NR);
    if (j < 1 || j > NC) index_fault(j, 1, NC);
    return static_cast<std::size_t>((j - 1) * NR + (i - 1));
  }
};

}  // namespace vorn
