// Bounded weighted least squares in cycles: each cycle tries the damped Gauss-Newton shifts
// first, then Levenberg-Marquardt steps, with an active set of variables held at their lower
// bound. Owns its trial points and the normal equations of its current point.
// Never writes to the screen and knows nothing of what the model stands for.
#pragma once
#include <cstddef>
#include <functional>
#include <vector>

namespace vorn {

// Normal equations: the upper triangle by rows, A(j, l) for l >= j at rowbase[j] + l, and the
// right-hand side.
struct LsqNormal {
  std::vector<double> A, B;
  std::vector<std::ptrdiff_t> rowbase;
  explicit LsqNormal(std::size_t nv = 0);
  double diag(std::size_t j) const { return A[static_cast<std::size_t>(rowbase[j]) + j]; }
  double at(std::size_t j, std::size_t l) const;
};

// Where a model hands over its points in order: for each, when derivatives are wanted, its nv
// derivatives written into row(), then its value by add().
class LsqSink {
 public:
  bool derivatives() const { return normal_ != nullptr; }
  double* row() { return rows_.data() + static_cast<std::size_t>(waiting_) * nv_; }
  void add(float value);

 private:
  friend class LsqSolver;
  void begin(std::size_t nv, const float* y, const float* w, std::vector<float>* values, LsqNormal* normal);
  void end_block();
  void flush_rows();
  std::size_t nv_ = 0;
  const float *y_ = nullptr, *w_ = nullptr;
  std::vector<float>* values_ = nullptr;
  LsqNormal* normal_ = nullptr;
  int next_ = 0, in_block_ = 0, waiting_ = 0;
  double wd2_ = 0.0, block_wd2_ = 0.0;
  std::vector<double> A_, B_, rows_, rows_w_, rows_r_;
  std::vector<std::size_t> idx_;
};

struct LsqSetup {
  int npts = 0;
  const float* y = nullptr;  // observed values, npts of them
  const float* w = nullptr;  // their weights
  // Per variable: its lower bound (-HUGE_VAL for none); whether a step that would cross it
  // lands on it and holds the variable there (else a step at most halves the distance to it);
  // how far held variable v is tried off its bound from the point x (null or 0: one esd).
  std::vector<double> lower;
  std::vector<char> hold;
  std::function<double(std::size_t v, const std::vector<double>& x)> trial;
  std::function<double(double)> damping;  // factor of the first try's shifts from CHISQ; null: 1
  // Variables fitted alone in a cycle where one of them (bounded) would be shifted by more than
  // ten times its distance from its bound: those the others' derivatives scale with.
  std::vector<char> lead;
  // The variables to keep when the model refuses a point with this code (null: none).
  std::function<std::vector<int>(int code)> refused;
};

// Evaluates the model at x, which it may round to the values it computes with, and hands every
// point to the sink. 0 when it ran; a positive code when it refuses the point (a try that
// fails, whose code the cycle reports); negative for a failure that ends the fit.
using LsqModel = std::function<int(std::vector<double>& x, LsqSink& sink)>;

// How a cycle ended: it moved and may go on; the shifts were negligible (at the minimum); no
// step lowered the residual; the normal matrix is singular; the model failed.
enum class LsqEnd { descending, converged, no_descent, singular, failed };

struct LsqCycle {
  double chisq = 0.0, damp = 1.0;  // at the cycle's start
  bool first_tried = false;        // the damped shifts were tried
  bool first_taken = false;        // and lowered the residual
  int first_refused = 0;           // the model's code for the damped shifts' point
  double first_chisq = 0.0;        // what the damped shifts reached when not taken
  bool moved = false;
  LsqEnd end = LsqEnd::descending;
  int zeroed = 0, order = 0;  // singular: columns dropped, of how many solved
  std::vector<int> dropped;   // singular: the variables dropped (0-based)
};

class LsqSolver {
 public:
  static constexpr int NOT_FINITE = 1 << 20;  // the code of a point whose residual is no number

  LsqSolver(LsqSetup setup, LsqModel model);
  // The first point, with its normal equations: the model's code.
  int start(const std::vector<double>& x0);
  LsqCycle cycle();
  // Cycles until one ends the fit or max_cycles have run (descending then).
  LsqEnd solve(int max_cycles, int* used = nullptr);

  const std::vector<double>& x() const { return cur_.x; }
  const std::vector<float>& values() const { return cur_.values; }
  double wd2() const { return cur_.wd2; }
  // Variables held at their bound now; the points less the others; wd2 over that.
  std::vector<char> held() const { return held_at(cur_.x); }
  int dof() const { return dof_at(cur_.x); }
  double chisq() const;
  // Esds of the last cycle (0 for a held variable), from the undamped inverse of the free
  // variables' normal matrix (zero rows for held ones) scaled by that cycle's CHISQ.
  const std::vector<double>& esd() const { return esd_; }
  const LsqNormal& inverse() const { return inv_; }

 private:
  struct Point {
    std::vector<double> x;
    std::vector<float> values;
    double wd2 = 0.0;
    LsqNormal nm;
  };
  std::vector<char> held_at(const std::vector<double>& x) const;
  int evaluate(Point& p);
  int dof_at(const std::vector<double>& x) const;
  bool solve_free(const LsqNormal& nm, const std::vector<char>& held, double lambda, LsqNormal& inv, LsqCycle* why) const;
  void set_esds(const LsqNormal& inv, const std::vector<char>& held, double chisq);
  std::vector<double> bounded(const Point& from, const LsqNormal& inv, const std::vector<char>& held, double f,
                              bool resolve, bool land, const std::vector<int>& fixed, bool& crossed) const;
  int try_step(const Point& from, const LsqNormal& inv, const std::vector<char>& held, double f, bool resolve,
               const std::vector<int>& fixed, Point& out);
  double agreement(const Point& from, const Point& at) const;
  int marquardt(const Point& from, const std::vector<char>& held, Point& out);
  bool off_bound();
  int tries(LsqCycle& r, const std::vector<char>& held, const LsqNormal& inv);
  int take(LsqCycle& r, Point& p);
  int fail(LsqCycle& r);

  LsqSetup s_;
  LsqModel model_;
  std::size_t nv_ = 0;
  Point cur_, try_, spare_, aside_;
  LsqNormal inv_, damped_;
  std::vector<double> esd_;
  LsqSink sink_;
  double lambda_;
  bool converged_ = false, tried_off_ = false;
};

}  // namespace vorn
