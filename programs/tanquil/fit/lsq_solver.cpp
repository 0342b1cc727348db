// The cycles of a bounded least-squares fit. A cycle solves the normal equations of the
// variables not held at a bound; when that solution would lower the weighted residual by less
// than (a twentieth of an esd)^2 of CHISQ the fit has converged, and the undamped shifts put it
// on the minimum. Otherwise the damped shifts are tried first (a variable they would take past
// its bound halves its distance to it, the others solved for that), taken when they do roughly
// what the linear model says. When the model refuses their point, the same shifts are also
// tried with the variables it names kept. Then Marquardt's steps: lambda on the scaled
// diagonal, raised after a failed try and lowered by how well the fall was foreseen, a crossed
// bound halved towards with the others solved for it; the lower of that and the kept try is
// taken. A try that crosses a bound a variable may be held at, and lowers the residual, is
// also made with the variable on the bound and the lower kept, so a width goes onto its bound
// where the data want it below. A held variable is freed when the gradient points inward, or,
// at the minimum, when a short fit from trial points off its bound ends lower. Far from the
// fit (a lead variable to be shifted by ten times its size) the lead variables are also tried
// alone.
#include "programs/tanquil/fit/lsq_solver.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "lib/numeric/numeric.h"

namespace vorn {

namespace {

constexpr int BLOCK = 256;  // points summed apart before joining the totals, in this order
constexpr int ROWPTS = 8;   // points whose derivatives are all non-zero, added to the rows together
constexpr int MARQUARDT_TRIES = 14;    // damped steps a cycle may try after its shifts
constexpr double LAMBDA_FIRST = 1e-3;  // Marquardt's lambda at first and at its lowest
constexpr double LEAD = 10.0;             // a lead variable's shift over its size that calls the lead alone
constexpr double FIRST_AGREEMENT = 0.25;  // of the damped shifts' fall with the one foreseen, to be taken
constexpr double CONVERGED = 0.05 * 0.05;  // a step's gain, in CHISQ, below which the fit is converged
constexpr double LEAVE = 0.1 * 0.1;  // the fall, in CHISQ, for which a variable leaves its bound
constexpr int TRIAL_DISTANCES = 6;  // distances off a bound tried, each 4 times the last
constexpr int POLISH = 3;           // undamped steps at most once converged
constexpr int TRIAL_STEPS = 12;     // steps of the short fit from the best of them

// Such points, ROWPTS of them (der[k][0..nv-1], w[k], r[k]), in whole rows: each element takes
// the points' products one after another in their order, as it would point by point, while it
// stays in a register, and runs in the widest vector registers the processor has.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void add_whole_rows(std::size_t nv, const double* der, const double* w, const double* r, const std::ptrdiff_t* rowbase,
                    double* A, double* B) {
  for (std::size_t j = 0; j < nv; ++j) {
    double dw[ROWPTS];
    for (int k = 0; k < ROWPTS; ++k) dw[k] = der[static_cast<std::size_t>(k) * nv + j] * w[k];
    double* row = A + rowbase[j];
    for (std::size_t l = j; l < nv; ++l) {
      double a = row[l];
      for (int k = 0; k < ROWPTS; ++k) a += dw[k] * der[static_cast<std::size_t>(k) * nv + l];
      row[l] = a;
    }
    for (int k = 0; k < ROWPTS; ++k) B[j] += dw[k] * r[k];
  }
}

// Solves the small dense system M x = r in place (order n, by rows), with partial pivoting.
void solve_dense(std::vector<double>& M, std::vector<double>& r, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t p = i;
    for (std::size_t k = i + 1; k < n; ++k)
      if (std::fabs(M[k * n + i]) > std::fabs(M[p * n + i])) p = k;
    if (p != i) {
      for (std::size_t c = 0; c < n; ++c) std::swap(M[i * n + c], M[p * n + c]);
      std::swap(r[i], r[p]);
    }
    if (M[i * n + i] == 0.0) continue;
    for (std::size_t k = i + 1; k < n; ++k) {
      const double f = M[k * n + i] / M[i * n + i];
      for (std::size_t c = i; c < n; ++c) M[k * n + c] -= f * M[i * n + c];
      r[k] -= f * r[i];
    }
  }
  for (std::size_t i = n; i-- > 0;) {
    double s = r[i];
    for (std::size_t c = i + 1; c < n; ++c) s -= M[i * n + c] * r[c];
    r[i] = M[i * n + i] != 0.0 ? s / M[i * n + i] : 0.0;
  }
}

// The gain of the solution dx of the normal equations nm: the fall of the weighted residual
// that the linear model promises, B . dx.
double gain(const LsqNormal& nm, const LsqNormal& inv) {
  double g = 0.0;
  for (std::size_t v = 0; v < nm.B.size(); ++v) g += nm.B[v] * inv.B[v];
  return g;
}

}  // namespace

LsqNormal::LsqNormal(std::size_t nv) : A(nv * (nv + 1) / 2), B(nv), rowbase(nv) {
  for (std::size_t j = 0; j < nv; ++j)
    rowbase[j] = static_cast<std::ptrdiff_t>(j * (2 * nv - j + 1) / 2) - static_cast<std::ptrdiff_t>(j);
}

double LsqNormal::at(std::size_t j, std::size_t l) const {
  if (l < j) std::swap(j, l);
  return A[static_cast<std::size_t>(rowbase[j]) + l];
}

void LsqSink::begin(std::size_t nv, const float* y, const float* w, std::vector<float>* values, LsqNormal* normal) {
  nv_ = nv;
  y_ = y;
  w_ = w;
  values_ = values;
  normal_ = normal;
  next_ = in_block_ = waiting_ = 0;
  wd2_ = block_wd2_ = 0.0;
  if (normal) {
    std::fill(normal->A.begin(), normal->A.end(), 0.0);
    std::fill(normal->B.begin(), normal->B.end(), 0.0);
    A_.assign(normal->A.size(), 0.0);
    B_.assign(nv, 0.0);
  }
  rows_.resize(ROWPTS * std::max<std::size_t>(nv, 1));
  rows_w_.resize(ROWPTS);
  rows_r_.resize(ROWPTS);
  idx_.resize(nv);
}

// The points still waiting, one at a time, before any other point is added.
void LsqSink::flush_rows() {
  for (int k = 0; k < waiting_; ++k) {
    const double* der = rows_.data() + static_cast<std::size_t>(k) * nv_;
    const double w = rows_w_[static_cast<std::size_t>(k)], r = rows_r_[static_cast<std::size_t>(k)];
    for (std::size_t j = 0; j < nv_; ++j) {
      const double dw = der[j] * w;
      double* row = A_.data() + normal_->rowbase[j];
      for (std::size_t l = j; l < nv_; ++l) row[l] += dw * der[l];
      B_[j] += dw * r;
    }
  }
  waiting_ = 0;
}

void LsqSink::end_block() {
  wd2_ += block_wd2_;
  block_wd2_ = 0.0;
  in_block_ = 0;
  if (!normal_) return;
  flush_rows();
  for (std::size_t e = 0; e < A_.size(); ++e) normal_->A[e] += A_[e];
  for (std::size_t j = 0; j < nv_; ++j) normal_->B[j] += B_[j];
  std::fill(A_.begin(), A_.end(), 0.0);
  std::fill(B_.begin(), B_.end(), 0.0);
}

void LsqSink::add(float value) {
  const std::size_t i = static_cast<std::size_t>(next_++);
  if (i >= values_->size()) return;  // more points than the fit has: the evaluation fails
  (*values_)[i] = value;
  const float R = y_[i] - value;
  const double w = w_[i], r = R;
  block_wd2_ += w * r * r;
  if (normal_) {
    double* der = row();
    // Only the derivatives that are not zero take part in the sums.
    if (std::find(der, der + nv_, 0.0) == der + nv_) {
      rows_w_[static_cast<std::size_t>(waiting_)] = w;
      rows_r_[static_cast<std::size_t>(waiting_)] = r;
      if (++waiting_ == ROWPTS) {
        add_whole_rows(nv_, rows_.data(), rows_w_.data(), rows_r_.data(), normal_->rowbase.data(), A_.data(),
                       B_.data());
        waiting_ = 0;
      }
    } else {
      flush_rows();
      der = row();
      std::size_t nz = 0;
      for (std::size_t v = 0; v < nv_; ++v)
        if (der[v] != 0.0) idx_[nz++] = v;
      for (std::size_t a = 0; a < nz; ++a) {
        const std::size_t j = idx_[a];
        const double dw = der[j] * w;
        double* row = A_.data() + normal_->rowbase[j];
        for (std::size_t b = a; b < nz; ++b) row[idx_[b]] += dw * der[idx_[b]];
        B_[j] += dw * r;
      }
    }
  }
  if (++in_block_ == BLOCK) end_block();
}

LsqSolver::LsqSolver(LsqSetup setup, LsqModel model)
    : s_(std::move(setup)), model_(std::move(model)), nv_(s_.lower.size()), inv_(nv_), damped_(nv_),
      esd_(nv_), lambda_(LAMBDA_FIRST) {
  s_.hold.resize(nv_, 0);
  s_.npts = std::max(s_.npts, 0);
  for (Point* p : {&cur_, &try_, &spare_, &aside_}) {
    p->values.resize(static_cast<std::size_t>(s_.npts));
    p->nm = LsqNormal(nv_);
  }
}

std::vector<char> LsqSolver::held_at(const std::vector<double>& x) const {
  std::vector<char> held(nv_, 0);
  for (std::size_t v = 0; v < nv_; ++v) held[v] = s_.hold[v] && x[v] <= s_.lower[v];
  return held;
}

int LsqSolver::dof_at(const std::vector<double>& x) const {
  const std::vector<char> h = held_at(x);
  return s_.npts - static_cast<int>(nv_) + static_cast<int>(std::count(h.begin(), h.end(), 1));
}

double LsqSolver::chisq() const { return dof() > 0 ? cur_.wd2 / dof() : cur_.wd2; }

int LsqSolver::evaluate(Point& p) {
  LsqSink& sink = sink_;
  sink.begin(nv_, s_.y, s_.w, &p.values, &p.nm);
  const int code = model_(p.x, sink);
  if (code != 0) return code;
  if (sink.next_ != s_.npts) return -1;  // a model that did not give every point
  sink.end_block();
  p.wd2 = sink.wd2_;
  return std::isfinite(p.wd2) ? 0 : NOT_FINITE;
}

int LsqSolver::start(const std::vector<double>& x0) {
  cur_.x = x0;
  cur_.x.resize(nv_, 0.0);
  converged_ = tried_off_ = false;
  return evaluate(cur_);
}

// The normal equations nm of the variables not held, scaled to a unit diagonal with lambda
// added to it: inv gets the inverse (zero rows and columns for the held ones) and the solution
// in B (0 for them). False when variables had to be dropped; why, when given, names them in
// the numbering of all variables.
bool LsqSolver::solve_free(const LsqNormal& nm, const std::vector<char>& held, double lambda, LsqNormal& inv,
                      LsqCycle* why) const {
  std::vector<std::size_t> F;
  for (std::size_t v = 0; v < nv_; ++v)
    if (!held[v]) F.push_back(v);
  const std::size_t m = F.size();
  LsqNormal red(m);
  for (std::size_t a = 0; a < m; ++a) {
    for (std::size_t b = a; b < m; ++b) red.A[static_cast<std::size_t>(red.rowbase[a]) + b] = nm.at(F[a], F[b]);
    red.B[a] = nm.B[F[a]];
  }
  const int n = static_cast<int>(m);
  std::vector<double> S(m), W(m);
  std::vector<int> IPIV(m);
  if (n > 0) {
    double DLOG = 0.0;
    SCALNM(n, 0, 1.0, red.A.data(), red.B.data(), S.data());
    for (std::size_t a = 0; a < m; ++a) red.A[static_cast<std::size_t>(red.rowbase[a]) + a] += lambda;
    SOLVNM(n, red.A.data(), red.B.data(), DLOG, IPIV.data(), 1, W.data(), 8);
    UNSCLNM(n, 0, 1.0, S.data(), red.A.data(), red.B.data());
  }
  if (n > 0 && IPIV[0] > 0) {
    if (!why) return false;
    // Replay the row interchanges to name the variables that were dropped.
    std::vector<int> LIST(m);
    for (std::size_t j = 0; j < m; ++j) LIST[j] = static_cast<int>(j) + 1;
    for (std::size_t j = 2; j <= m; ++j)
      if (IPIV[j - 1] > 0 && IPIV[j - 1] <= n) std::swap(LIST[j - 2], LIST[static_cast<std::size_t>(IPIV[j - 1] - 1)]);
    why->zeroed = std::min(IPIV[0], n);
    why->order = n;
    for (int j = n - why->zeroed + 1; j <= n; ++j)
      why->dropped.push_back(static_cast<int>(F[static_cast<std::size_t>(LIST[static_cast<std::size_t>(j - 1)] - 1)]));
    return false;
  }
  std::fill(inv.A.begin(), inv.A.end(), 0.0);
  std::fill(inv.B.begin(), inv.B.end(), 0.0);
  for (std::size_t a = 0; a < m; ++a) {
    for (std::size_t b = a; b < m; ++b)
      inv.A[static_cast<std::size_t>(inv.rowbase[F[a]]) + F[b]] = red.A[static_cast<std::size_t>(red.rowbase[a]) + b];
    inv.B[F[a]] = red.B[a];
  }
  return true;
}

void LsqSolver::set_esds(const LsqNormal& inv, const std::vector<char>& held, double chisq) {
  inv_ = inv;
  const double sigfac = std::sqrt(std::max(chisq, 0.0));
  for (std::size_t v = 0; v < nv_; ++v) esd_[v] = held[v] ? 0.0 : sigfac * std::sqrt(std::max(inv.diag(v), 0.0));
}

// The point that f times the solution in inv reaches from the point, kept on the allowed side
// of the bounds: a variable it would take to its bound or past it halves its distance to it
// (the damped shifts' rule) or, with land, lands on a bound it may be held at; the variables
// fixed keep their values. With resolve, the others are solved for those shifts, s_free +=
// M(free, cut) M(cut, cut)^-1 (c - s_cut) for the inverse M. crossed: whether a variable that
// may be held was cut.
std::vector<double> LsqSolver::bounded(const Point& from, const LsqNormal& inv, const std::vector<char>& held,
                                       double f, bool resolve, bool land, const std::vector<int>& fixed,
                                       bool& crossed) const {
  std::vector<double> full(nv_), shift(nv_);
  for (std::size_t v = 0; v < nv_; ++v) full[v] = held[v] ? 0.0 : f * inv.B[v];
  shift = full;
  std::vector<std::size_t> cut;
  std::vector<double> target;
  for (int v : fixed)
    if (v >= 0 && static_cast<std::size_t>(v) < nv_ && !held[static_cast<std::size_t>(v)]) {
      cut.push_back(static_cast<std::size_t>(v));
      target.push_back(0.0);
    }
  crossed = false;
  for (bool added = !cut.empty();; added = false) {
    for (std::size_t v = 0; v < nv_; ++v) {
      const double lo = s_.lower[v], x = from.x[v];
      if (held[v] || x + shift[v] > lo || std::find(cut.begin(), cut.end(), v) != cut.end()) continue;
      cut.push_back(v);
      target.push_back((s_.hold[v] && land) || x <= lo ? lo - x : -(x - lo) / 2.0);
      crossed = crossed || (s_.hold[v] && x > lo);
      added = true;
    }
    if (!added) break;
    if (!resolve) {
      for (std::size_t a = 0; a < cut.size(); ++a) shift[cut[a]] = target[a];
      break;
    }
    const std::size_t n = cut.size();
    std::vector<double> M(n * n), r(n);
    for (std::size_t a = 0; a < n; ++a) {
      r[a] = target[a] - full[cut[a]];
      for (std::size_t b = 0; b < n; ++b) M[a * n + b] = inv.at(cut[a], cut[b]);
    }
    solve_dense(M, r, n);
    for (std::size_t v = 0; v < nv_; ++v) {
      if (held[v]) continue;
      double s = full[v];
      for (std::size_t a = 0; a < n; ++a) s += inv.at(v, cut[a]) * r[a];
      shift[v] = s;
    }
    for (std::size_t a = 0; a < n; ++a) shift[cut[a]] = target[a];
  }
  std::vector<double> x(nv_);
  for (std::size_t v = 0; v < nv_; ++v) x[v] = from.x[v] + shift[v];
  for (std::size_t a = 0; a < cut.size(); ++a)
    if (target[a] == s_.lower[cut[a]] - from.x[cut[a]]) x[cut[a]] = s_.lower[cut[a]];  // exactly onto it
  return x;
}

// A try from the point: the bounded point as above into out, and when it cut a variable that
// may be held and lowered the residual, also the point with such variables landed on their
// bound, the lower of the two kept: far from the minimum, where a step only overshoots, a
// variable that lands on its bound can take other variables' derivatives with it. The model's
// code of the point kept.
int LsqSolver::try_step(const Point& from, const LsqNormal& inv, const std::vector<char>& held, double f,
                        bool resolve, const std::vector<int>& fixed, Point& out) {
  bool crossed = false;
  out.x = bounded(from, inv, held, f, resolve, false, fixed, crossed);
  const int code = evaluate(out);
  if (code != 0 || !crossed || !(out.wd2 < from.wd2)) return code;
  spare_.x = bounded(from, inv, held, f, resolve, true, fixed, crossed);
  const int landed = evaluate(spare_);
  if (landed < 0) return landed;
  if (landed == 0 && spare_.wd2 < out.wd2) {
    std::swap(out, spare_);
    return 0;
  }
  return code;
}

// How well the linear model of the point foresaw the fall of the residual at the try: the fall
// over the one foreseen, 2 s.B - s A s for the step s; negative when the residual rose.
double LsqSolver::agreement(const Point& from, const Point& at) const {
  const double fall = from.wd2 - at.wd2;
  if (!(fall > 0.0)) return -1.0;
  std::vector<double> d(nv_);
  for (std::size_t v = 0; v < nv_; ++v) d[v] = at.x[v] - from.x[v];
  double foreseen = 0.0;
  for (std::size_t j = 0; j < nv_; ++j) {
    if (d[j] == 0.0) continue;
    double ad = 0.0;
    for (std::size_t l = 0; l < nv_; ++l) ad += from.nm.at(j, l) * d[l];
    foreseen += d[j] * (2.0 * from.nm.B[j] - ad);
  }
  return foreseen > 0.0 ? fall / foreseen : 1.0;
}

// Marquardt's tries from the point with the variables held, into out: 0 when one lowered the residual, 1 when none
// did, negative when the model failed.
int LsqSolver::marquardt(const Point& from, const std::vector<char>& held, Point& out) {
  const double entry = lambda_;  // the raisings of tries that all failed are not kept
  double raise = 2.0;
  for (int t = 0; t < MARQUARDT_TRIES; ++t) {
    if (!solve_free(from.nm, held, lambda_, damped_, nullptr)) return 1;
    const int code = try_step(from, damped_, held, 1.0, true, {}, out);
    if (code < 0) return code;
    const double rho = code == 0 ? agreement(from, out) : -1.0;
    if (rho > 1e-3) {
      // Lowered further the better the linear model foresaw the fall.
      lambda_ = std::max(lambda_ * std::max(1.0 / 3.0, 1.0 - std::pow(2.0 * rho - 1.0, 3)), LAMBDA_FIRST);
      return 0;
    }
    lambda_ *= raise;
    raise *= 2.0;
  }
  lambda_ = entry;
  return 1;
}

// At the minimum with some variables held: each is tried at its trial distance off its bound
// and fitted from there (with its own lambda) for a few steps; the lowest such end below the
// held minimum becomes the current point. A variable the data do not want off its bound stays.
bool LsqSolver::off_bound() {
  const std::vector<char> held = held_at(cur_.x);
  Point best = cur_, p = cur_, q = cur_, next = cur_, from = cur_;
  bool found = false;
  const double keep = lambda_;
  for (std::size_t h = 0; h < nv_; ++h) {
    if (!held[h]) continue;
    double t = s_.trial ? s_.trial(h, cur_.x) : 0.0;
    if (!(t > 0.0)) {
      const double a = cur_.nm.diag(h);
      if (a > 0.0) t = std::sqrt(std::max(chisq(), 0.0) / a);
    }
    if (!(t > 0.0)) continue;
    // The distances t, 4t, 16t, ..., each with the others following (one step of theirs with
    // the variable kept there): the fit goes on from the lowest.
    std::vector<char> kept = held;
    kept[h] = 1;
    bool have = false;
    for (int k = 0; k < TRIAL_DISTANCES; ++k) {
      p.x = cur_.x;
      p.x[h] = s_.lower[h] + t * std::pow(4.0, k);
      if (evaluate(p) != 0) continue;
      bool crossed = false;
      if (solve_free(p.nm, kept, 0.0, damped_, nullptr)) {
        q.x = bounded(p, damped_, kept, 1.0, true, false, {}, crossed);
        if (evaluate(q) == 0 && q.wd2 < p.wd2) std::swap(p, q);
      }
      if (!have || p.wd2 < from.wd2) {
        std::swap(from, p);
        have = true;
      }
    }
    if (!have) continue;
    lambda_ = LAMBDA_FIRST;
    for (int k = 0; k < TRIAL_STEPS; ++k) {
      const std::vector<char> now = held_at(from.x);
      if (!solve_free(from.nm, now, 0.0, damped_, nullptr)) break;
      if (gain(from.nm, damped_) <= CONVERGED * from.wd2 / std::max(dof_at(from.x), 1)) break;
      if (marquardt(from, now, next) != 0) break;
      std::swap(from, next);
    }
    if (from.wd2 < best.wd2 - LEAVE * chisq()) {
      best = from;
      found = true;
    }
  }
  lambda_ = keep;
  if (found) cur_ = std::move(best);
  return found;
}

LsqCycle LsqSolver::cycle() {
  LsqCycle r;
  std::vector<char> held = held_at(cur_.x);
  r.chisq = chisq();
  r.damp = s_.damping ? s_.damping(r.chisq) : 1.0;
  if (converged_) {
    r.end = LsqEnd::converged;
    return r;
  }
  LsqNormal inv(nv_);
  auto by_trial = [&](std::size_t h) { return s_.trial && s_.trial(h, cur_.x) > 0.0; };
  if (!solve_free(cur_.nm, held, 0.0, inv, nullptr)) {
    // Singular with some variables held (what they hold at 0 leaves others without a
    // derivative): those whose gradient points inward are freed first.
    for (std::size_t h = 0; h < nv_; ++h)
      if (held[h] && !by_trial(h) && cur_.nm.B[h] > 0.0) held[h] = 0;
    if (!solve_free(cur_.nm, held, 0.0, inv, &r)) {
      r.end = LsqEnd::singular;
      return r;
    }
  }
  // A held variable whose gradient, with the others at their best, points inward is freed;
  // one with a trial distance only by its trial, as its derivative at the bound may say nothing
  // of the values off it.
  bool freed = false;
  for (std::size_t h = 0; h < nv_; ++h) {
    if (!held[h] || by_trial(h)) continue;
    double g = cur_.nm.B[h], schur = cur_.nm.diag(h);
    for (std::size_t v = 0; v < nv_; ++v) {
      if (held[v]) continue;
      g -= cur_.nm.at(h, v) * inv.B[v];
      double follow = 0.0;
      for (std::size_t l = 0; l < nv_; ++l)
        if (!held[l]) follow += inv.at(v, l) * cur_.nm.at(l, h);
      schur -= cur_.nm.at(h, v) * follow;
    }
    if (g > 0.0 && schur > 1e-9 * cur_.nm.diag(h) && g * g / schur > CONVERGED * r.chisq) {
      held[h] = 0;
      freed = true;
    }
  }
  if (freed && !solve_free(cur_.nm, held, 0.0, inv, &r)) {
    r.end = LsqEnd::singular;
    return r;
  }
  set_esds(inv, held, r.chisq);

  auto at_minimum = [&](LsqEnd end) {
    if (std::find(held.begin(), held.end(), 1) != held.end() && !tried_off_) {
      tried_off_ = true;
      if (off_bound()) {
        r.moved = true;
        LsqNormal at(nv_);
        const std::vector<char> now = held_at(cur_.x);
        if (solve_free(cur_.nm, now, 0.0, at, nullptr)) set_esds(at, now, chisq());
        return;
      }
    }
    r.end = end;
    converged_ = end == LsqEnd::converged;
  };

  if (gain(cur_.nm, inv) <= CONVERGED * r.chisq) {
    // The last undamped shifts, while they lower the residual, put the point on the minimum.
    for (int k = 0; k < POLISH; ++k) {
      if (k > 0 && !solve_free(cur_.nm, held, 0.0, inv, nullptr)) break;
      if (try_step(cur_, inv, held, 1.0, true, {}, try_) != 0 || !(try_.wd2 < cur_.wd2)) break;
      take(r, try_);
    }
    at_minimum(LsqEnd::converged);
    return r;
  }
  // Far from the fit (a lead variable shifted by more than LEAD times its distance from its
  // bound) the lead variables are also tried alone: the others' shifts, whose derivatives scale
  // with them, may be wild.
  bool far = false;
  for (std::size_t v = 0; v < s_.lead.size() && v < nv_; ++v)
    if (s_.lead[v] && !held[v] && std::isfinite(s_.lower[v]) &&
        std::fabs(inv.B[v]) > LEAD * std::fabs(cur_.x[v] - s_.lower[v]))
      far = true;
  if (far) {
    std::vector<char> others = held;
    for (std::size_t v = 0; v < nv_; ++v) others[v] = others[v] || v >= s_.lead.size() || !s_.lead[v];
    LsqNormal alone(nv_);
    if (solve_free(cur_.nm, others, 0.0, alone, nullptr)) {
      const Point start = cur_;
      const std::vector<double> esd = esd_;
      LsqCycle lead = r;
      const int code = tries(lead, others, alone);
      if (code < 0) {
        r = lead;
        return r;
      }
      if (code == 0) {
        // And all of them, the lower end taken.
        Point led = std::move(cur_);
        const std::vector<double> led_esd = esd_;
        cur_ = start;
        esd_ = esd;
        if (tries(r, held, inv) < 0 || (r.moved && cur_.wd2 < led.wd2)) return r;
        cur_ = std::move(led);
        esd_ = led_esd;
        r = lead;
        return r;
      }
    }
  }
  if (tries(r, held, inv) == 1) at_minimum(LsqEnd::no_descent);
  return r;
}

// The tries of a cycle from the current point with the variables held and the undamped
// solution inv: the damped shifts, the others solved for a variable they would take past its
// bound, taken when they do what the linear model says they do, at least roughly; when the
// model refuses their point, also the same with the variables it names kept, the others solved
// for that; then Marquardt's, and the lower of that and the kept one taken. 0 when a step was
// taken, 1 when none lowered the residual, -1 when the model failed.
int LsqSolver::tries(LsqCycle& r, const std::vector<char>& held, const LsqNormal& inv) {
  r.first_tried = true;
  int code = try_step(cur_, inv, held, r.damp, true, {}, try_);
  if (code < 0) return fail(r);
  if (code == 0 && agreement(cur_, try_) >= FIRST_AGREEMENT) {
    r.first_taken = true;
    return take(r, try_);
  }
  r.first_refused = code;
  r.first_chisq = try_.wd2 / std::max(dof_at(try_.x), 1);
  bool aside = false;
  if (code > 0 && s_.refused) {
    code = try_step(cur_, inv, held, r.damp, true, s_.refused(code), aside_);
    if (code < 0) return fail(r);
    aside = code == 0 && aside_.wd2 < cur_.wd2;
  }
  code = marquardt(cur_, held, try_);
  if (code < 0) return fail(r);
  if (aside && (code != 0 || aside_.wd2 <= try_.wd2)) return take(r, aside_);
  if (code != 0) return 1;
  return take(r, try_);
}

int LsqSolver::fail(LsqCycle& r) {
  r.end = LsqEnd::failed;
  return -1;
}

// The point p becomes the current one; where variables went onto their bound or off it, the
// esds are those of the new point.
int LsqSolver::take(LsqCycle& r, Point& p) {
  const std::vector<char> before = held_at(cur_.x);
  std::swap(cur_, p);
  r.moved = true;
  tried_off_ = false;
  const std::vector<char> now = held_at(cur_.x);
  if (now != before) {
    LsqNormal at(nv_);
    if (solve_free(cur_.nm, now, 0.0, at, nullptr)) set_esds(at, now, chisq());
  }
  return 0;
}

LsqEnd LsqSolver::solve(int max_cycles, int* used) {
  LsqEnd end = LsqEnd::descending;
  int c = 0;
  while (c < max_cycles) {
    ++c;
    end = cycle().end;
    if (end != LsqEnd::descending) break;
  }
  if (used) *used = c;
  return end;
}

}  // namespace vorn
