// The normal equations of a least-squares step: scaling to a unit diagonal, elimination with
// diagonal pivoting that drops parameters with negligible pivots, the inverse for the esds,
// and unscaling. Parameters that cannot be pivoted get zero shifts and zero rows of the inverse,
// so a refinement cycle always completes.
#include <algorithm>
#include <cmath>
#include <utility>

#include "lib/base/units.h"
#include "lib/numeric/numeric.h"

namespace vorn {

namespace {

// 1-based position of element (i, j), i <= j, of a symmetric matrix of order n held as its
// packed upper triangle by rows (nband <= 0) or as an upper band of width nband.
int stored_pos(int n, int nband, int i, int j) {
  if (nband > 0) return i + nband * j;
  return (i - 1) * (2 * n - i + 2) / 2 + (j - i + 1);
}

int row_end(int n, int nband, int i) { return nband > 0 ? std::min(n, i + nband) : n; }

// The packed upper triangle seen as the whole symmetric matrix, 1-based.
template <class T>
struct Packed {
  int n;
  T* a;
  T& operator()(int i, int j) const {
    if (i > j) std::swap(i, j);
    return a[stored_pos(n, 0, i, j) - 1];
  }
  // Exchange parameters i and p: rows and columns of the symmetric matrix.
  void exchange(int i, int p) const {
    std::swap((*this)(i, i), (*this)(p, p));
    for (int k = 1; k <= n; ++k)
      if (k != i && k != p) std::swap((*this)(k, i), (*this)(k, p));
  }
};

// A(i, j) = A(i, j) S(i) S(j) over every stored element and B(i) = B(i) S(i).
template <class T>
void scale_by(int n, int nband, const T* s, T* a, T* b) {
  for (int i = 1; i <= n; ++i) {
    b[i - 1] = b[i - 1] * s[i - 1];
    for (int j = i; j <= row_end(n, nband, i); ++j) {
      T& e = a[stored_pos(n, nband, i, j) - 1];
      e = e * s[i - 1] * s[j - 1];
    }
  }
}

// The routines for single (the system's own) and double precision (T float or double).
template <class T>
void scale_nm(int n, int nband, T factor, T* a, T* b, T* s) {
  for (int i = 1; i <= n; ++i) {
    T& d = a[stored_pos(n, nband, i, i) - 1];
    s[i - 1] = 0;
    if (d > 0) {
      d *= factor;
      // A factor that leaves no positive diagonal drops the parameter instead of giving NaN scales.
      if (d > 0) s[i - 1] = T(1) / std::sqrt(d);
    }
  }
  scale_by(n, nband, s, a, b);
}

template <class T>
void unscale_nm(int n, int nband, T factor, const T* s, T* a, T* b) {
  scale_by(n, nband, s, a, b);
  for (int i = 1; i <= n; ++i) a[stored_pos(n, nband, i, i) - 1] *= factor;
}

template <class T>
void solve_nm(int n, T* a, T* b, T& dlog, int* ipiv, int invert, T* w, int iunit) {
  dlog = 0;
  if (n <= 0) return;
  const Packed<T> A{n, a};
  auto B = [b](int k) -> T& { return b[k - 1]; };
  auto W = [w](int k) -> T& { return w[k - 1]; };
  auto IPIV = [ipiv](int k) -> int& { return ipiv[k - 1]; };

  const int nstored = n * (n + 1) / 2;
  T total = 0;
  for (int k = 0; k < nstored; ++k) total += std::fabs(a[k]);
  const T thresh = T(1.0e-12f) * total / static_cast<T>(nstored);
  IPIV(1) = 0;

  bool all_zero = true;
  for (int i = 1; i <= n; ++i)
    if (A(i, i) != 0) all_zero = false;

  int failed = all_zero ? 1 : 0;  // row where the elimination stopped, 0 when complete
  for (int i = 1; i <= n - 1 && !failed; ++i) {
    IPIV(i + 1) = 0;
    int p = i;
    for (int r = i + 1; r <= n; ++r)
      if (A(r, r) > A(p, p)) p = r;
    if (A(p, p) <= thresh) {
      failed = i;
      break;
    }
    if (p != i) {
      IPIV(i + 1) = p;
      A.exchange(i, p);
      std::swap(B(i), B(p));
    }
    for (int r = i + 1; r <= n; ++r) {
      T f = A(i, r) / A(i, i);
      for (int c = r; c <= n; ++c) A(r, c) = A(r, c) - A(i, c) * f;
      B(r) = B(r) - B(i) * f;
    }
  }
  if (!failed && !(A(n, n) > thresh)) failed = n;

  const int zeroed = failed ? n - failed + 1 : 0;
  if (failed) {
    const char* line = "(/I5,' Columns of the ',I5,' Column matrix are 0.0')";
    if (iunit != 8) unit_write(6, line, zeroed, n);
    if (iunit > 0) unit_write(iunit, line, zeroed, n);
    IPIV(1) = zeroed;
    for (int k = failed; k <= n; ++k) B(k) = 0;
    for (int k = failed + 1; k <= n; ++k) IPIV(k) = 0;
  }

  const int kept = n - zeroed;
  for (int k = kept; k >= 1; --k) {
    double sum = B(k);
    for (int m = k + 1; m <= kept; ++m) sum -= static_cast<double>(A(k, m)) * static_cast<double>(B(m));
    B(k) = static_cast<T>(sum) / A(k, k);
    dlog += std::log(A(k, k));
  }

  if (invert != 0) {
    // Negated unit upper factor, with W holding the square roots of the inverse pivots.
    for (int k = 1; k <= n; ++k) {
      W(k) = A(k, k) > thresh ? T(1) / A(k, k) : T(0);
      A(k, k) = 1;
      for (int m = k + 1; m <= n; ++m) A(k, m) = -A(k, m) * W(k);
      W(k) = std::sqrt(W(k));
    }
    // Inverse of the unit factor in place: rows from the bottom, each row from the right,
    // so every element read is either still the factor's or already the inverse's.
    for (int k = n - 1; k >= 1; --k)
      for (int m = n; m >= k + 1; --m) {
        T sum = A(k, m);
        for (int j = k + 1; j <= m - 1; ++j) sum += A(k, j) * A(j, m);
        A(k, m) = sum;
      }
    for (int k = 1; k <= n; ++k)
      for (int m = k; m <= n; ++m) A(k, m) = A(k, m) * W(m);
    // Times its own transpose; row k needs only rows k..n, which are not yet replaced.
    for (int k = 1; k <= n; ++k) {
      for (int m = k; m <= n; ++m) {
        T sum = 0;
        for (int j = m; j <= n; ++j) sum += A(k, j) * A(m, j);
        W(m) = sum;
      }
      for (int m = k; m <= n; ++m) A(k, m) = W(m);
    }
  }

  // Back to the caller's parameter order.
  for (int k = n; k >= 2; --k)
    if (IPIV(k) != 0) {
      A.exchange(k - 1, IPIV(k));
      std::swap(B(k - 1), B(IPIV(k)));
    }
}

}  // namespace

void SCALNM(int n, int nband, float factor, float* a, float* b, float* s) { scale_nm(n, nband, factor, a, b, s); }
void SCALNM(int n, int nband, double factor, double* a, double* b, double* s) { scale_nm(n, nband, factor, a, b, s); }
void UNSCLNM(int n, int nband, float factor, const float* s, float* a, float* b) {
  unscale_nm(n, nband, factor, s, a, b);
}
void UNSCLNM(int n, int nband, double factor, const double* s, double* a, double* b) {
  unscale_nm(n, nband, factor, s, a, b);
}
void SOLVNM(int n, float* a, float* b, float& dlog, int* ipiv, int invert, float* w, int iunit) {
  solve_nm(n, a, b, dlog, ipiv, invert, w, iunit);
}
void SOLVNM(int n, double* a, double* b, double& dlog, int* ipiv, int invert, double* w, int iunit) {
  solve_nm(n, a, b, dlog, ipiv, invert, w, iunit);
}

}  // namespace vorn
