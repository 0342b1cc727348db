// Values for fixed record fields: answers asked until their field holds them, and records
// written only when every value fits.
// Owns nothing. Never lets a value reach a record as asterisks: a field of asterisks reads back
// as 0 without a word.
#pragma once
#include <functional>
#include <string_view>

#include "lib/base/layout.h"
#include "lib/expfile/expfile.h"

namespace vorn {

constexpr std::string_view FIELD_REFUSAL = " Value too large for its field - try again";

// ASKREAL until FITS holds for the answer. The first question uses MODE; after a refusal
// REFUSAL is written, V is put back to what it was, and the question reads a fresh line.
// FITS is for answers whose record value is derived from them (scaled, converted).
void ask_real_until(std::string_view prompt, int mode, float& v, const std::function<bool(float)>& fits,
                    std::string_view refusal = FIELD_REFUSAL);
// ASKREAL until FIELD (a layout such as "(F10.5)") writes V so that it reads back.
void ask_real_for_field(std::string_view prompt, int mode, std::string_view field, float& v,
                        std::string_view refusal = FIELD_REFUSAL);

// A record about to be written to KEY: when a value did not fit its field (OVERFLOW), the run
// stops with a message and status 1, and the run's guard restores the experiment file.
void check_stored(std::string_view key, bool overflow);
// WRITEXP of VALUE to KEY after check_stored.
void write_checked(int iexp, std::string_view key, std::string_view value, bool overflow);
// The value of record KEY in LAYOUT, stopping the run as check_stored does.
template <class... A>
std::string stored_value(std::string_view key, std::string_view layout, const A&... a) {
  OutList out;
  (out.add(a), ...);
  bool overflow = false;
  std::string v = layout_joined(layout, out, overflow);
  check_stored(key, overflow);
  return v;
}
// WRITEXP of that value.
template <class... A>
void write_fields(int iexp, std::string_view key, std::string_view layout, const A&... a) {
  WRITEXP(iexp, key, stored_value(key, layout, a...));
}

}  // namespace vorn
