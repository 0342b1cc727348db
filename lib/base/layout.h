// The layout codec: record layouts read and written from their layout text, e.g. "(2X,A,4F10.6)".
// Owns the parsed-layout cache. Never throws: a bad field on input is a failed read.
//
// Decisions (fixed here, tested in tests/base):
//  - Numbers round half away from zero, on the exact binary value of the float or double.
//  - Fw.d and Ew.d write the leading zero of a fraction ("0.5") when the field has room,
//    and drop it (".5") only when that makes the number fit.
//  - A negative value that rounds to zero is written without a minus sign.
//  - NaN is written "NaN"; infinity "Infinity" or "Inf" ("-Infinity", "-Inf"),
//    right-justified; a field too narrow for that is asterisks.
//  - Asterisks, NaN and infinity are for listings: the writer reports them as an overflow
//    (layout_fits), so that no stored record holds a field that reads back as 0 or not at all.
//  - Output ends before the first data item that has no value; a layout used up with
//    values left starts a new record at the last top-level group (or the whole layout).
//  - kP scales every later E, D and G (exponent form) item and F items, as Fortran does;
//    G in its fixed form ignores it; an F value that the scale makes overflow is asterisks.
//    On input kP divides a number written without exponent.
//  - Input: blanks in a numeric field are ignored, an all-blank field is 0, a field past the
//    end of the record reads as blanks, a field without a point gets the implied decimals
//    of its Fw.d, Ew.d or Gw.d; a written point or exponent overrides them.
//  - Aw output: the leftmost w characters, right-justified when w exceeds the text.
//    Aw input: the rightmost characters of the w columns when w exceeds the variable.
#pragma once
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "array1.h"

namespace vorn {

// One value of a write; the members its kind does not use are 0.
struct OutVal {
  enum Kind { Int, Float, Double, Text } kind;
  long long i;
  double d;
  std::string_view s;
};

// The values of one write. Most writes have a few: those live in the list itself.
class OutList {
 public:
  OutList() = default;
  OutList(const OutList& o) { copy(o); }
  OutList& operator=(const OutList& o) {
    if (this != &o) copy(o);
    return *this;
  }
  void add(int v) { push({OutVal::Int, v, 0, {}}); }
  void add(long v) { push({OutVal::Int, v, 0, {}}); }
  void add(long long v) { push({OutVal::Int, v, 0, {}}); }
  void add(unsigned v) { push({OutVal::Int, static_cast<long long>(v), 0, {}}); }
  void add(float v) { push({OutVal::Float, 0, static_cast<double>(v), {}}); }
  void add(double v) { push({OutVal::Double, 0, v, {}}); }
  void add(const std::string& v) { push({OutVal::Text, 0, 0, v}); }
  void add(std::string_view v) { push({OutVal::Text, 0, 0, v}); }
  void add(const char* v) { push({OutVal::Text, 0, 0, std::string_view(v)}); }
  template <class T>
  void add(std::span<T> v) {
    for (auto& x : v) add(x);
  }
  template <class T>
  void add(const std::vector<T>& v) {
    for (auto& x : v) add(x);
  }
  template <class T>
  void add(const Array1<T>& v) {
    for (auto& x : v) add(x);
  }
  std::span<const OutVal> items() const {
    return more_.empty() ? std::span<const OutVal>(few_, n_) : std::span<const OutVal>(more_);
  }

 private:
  static constexpr std::size_t FEW = 12;
  OutVal few_[FEW];
  std::size_t n_ = 0;
  std::vector<OutVal> more_;  // all the values, once there are more than FEW

  void push(const OutVal& v) {
    if (more_.empty() && n_ < FEW) {
      few_[n_++] = v;
      return;
    }
    if (more_.empty()) more_.assign(few_, few_ + n_);
    more_.push_back(v);
  }
  void copy(const OutList& o) {
    n_ = 0;
    more_.clear();
    for (const OutVal& v : o.items()) push(v);
  }
};

struct InRef {
  enum Kind { Int, Float, Double, Text } kind;
  void* p;
};

class InList {
 public:
  void add(int& v) { v_.push_back({InRef::Int, &v}); }
  void add(float& v) { v_.push_back({InRef::Float, &v}); }
  void add(double& v) { v_.push_back({InRef::Double, &v}); }
  void add(std::string& v) { v_.push_back({InRef::Text, &v}); }
  template <class T>
  void add(std::span<T> v) {
    for (auto& x : v) add(x);
  }
  template <class T>
  void add(std::vector<T>& v) {
    for (auto& x : v) add(x);
  }
  template <class T>
  void add(Array1<T>& v) {
    for (auto& x : v) add(x);
  }
  const std::vector<InRef>& items() const { return v_; }

 private:
  std::vector<InRef> v_;
};

// All records a layout writes for the values.
std::vector<std::string> layout_records(std::string_view layout, const OutList& out);
// The same; OVERFLOW tells whether a value did not fit its field: a number written as
// asterisks (too wide, or not of the field's kind), or one that is not finite.
std::vector<std::string> layout_records(std::string_view layout, const OutList& out, bool& overflow);
// The same into RECS, whose strings are reused from call to call (a loop that writes many
// records allocates nothing once they have grown); returns how many of them it wrote.
std::size_t layout_records_into(std::string_view layout, const OutList& out, std::vector<std::string>& recs,
                                bool& overflow);
// The records joined by '\n' (one record: just that line), with OVERFLOW as above.
std::string layout_joined(std::string_view layout, const OutList& out, bool& overflow);

template <class... A>
std::string layout_write(std::string_view layout, const A&... a) {
  OutList out;
  (out.add(a), ...);
  bool overflow = false;
  return layout_joined(layout, out, overflow);
}

// True when the layout writes every value so that it reads back: a listing may show asterisks,
// a record that is stored must not.
template <class... A>
bool layout_fits(std::string_view layout, const A&... a) {
  OutList out;
  (out.add(a), ...);
  bool overflow = false;
  layout_records(layout, out, overflow);
  return !overflow;
}

// Read items from records supplied by next_record (which returns an I/O status: 0, or
// -1 at the end, or > 0). Returns 0, the status of a failed next_record, or 1 for a bad field.
int layout_read_from(std::string_view layout, const InList& in,
                     const std::function<int(std::string&)>& next_record);

// Read items from one record. True when every field read well; on a bad field the
// items before it keep what they read.
template <class... A>
bool layout_read(std::string_view layout, std::string_view record, A&... a) {
  InList in;
  (in.add(a), ...);
  bool used = false;
  std::string rec(record);
  int rc = layout_read_from(layout, in, [&](std::string& line) {
    if (used) {
      line.clear();  // further records of the layout read as blanks
      return 0;
    }
    used = true;
    line = rec;
    return 0;
  });
  return rc == 0;
}

// A layout text that cannot be parsed is a programmer error: it stops the program.
bool layout_valid(std::string_view layout);

}  // namespace vorn
