// One-based arrays for the system's tables, with checked indices.
// Owns nothing but its elements; an index outside the table stops the program
// instead of touching memory that is not the table's.
#pragma once
#include <algorithm>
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

}  // namespace vorn
