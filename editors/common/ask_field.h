// A real answer for a record field: asked until the field can hold it.
// Owns nothing. Never lets a value through that its field would write as asterisks.
#pragma once
#include <string_view>

namespace vorn {

// ASKREAL until FIELD (a layout such as "(F10.5)") writes V without asterisks: a number the
// record cannot hold would be lost. The first question uses MODE; after a refusal REFUSAL is
// written, V is put back to what it was, and the question reads a fresh line.
void ask_real_for_field(std::string_view prompt, int mode, std::string_view field, float& v,
                        std::string_view refusal = " Value too large for its field - try again");

}  // namespace vorn
