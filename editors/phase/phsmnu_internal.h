// Pieces of the phase menu shared by its source files. Internal to editors/phase.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/base/array1.h"

namespace vorn::phase_menu {

constexpr int NPHASES = 9;
constexpr int SCREEN = 6;
constexpr int MACROMOLECULAR = 4;  // the phase type whose atoms are one record each
extern const std::string NPHAS_KEY;  // " EXPR NPHAS "

// One line on the terminal.
void say(std::string_view line);
// Key of a phase record: 'CRSn  ' followed by the 6-character field name.
std::string phase_key(int n, std::string_view field);
// The phase name of a 'CRSn    PNAM' value (value columns 3-68).
std::string phase_name(const std::string& value);
// " EXPR NPHAS " from the nine types.
void write_phase_types(int iexp, const Array1<int>& phtype);
// The lowest phase number with type 0; 0 when all nine are taken.
int lowest_free_phase(const Array1<int>& phtype);
// " Name of phase no. " n, then the name after one blank.
void show_phase_name(int n, const std::string& name);

// Entry n of every existing histogram phase list 'HST  j NPHAS'. entry(old, histogram type)
// gives the new value, or nothing to leave that record as it is.
void update_histogram_lists(int iexp, int n,
                            const std::function<std::optional<int>(int, const std::string&)>& entry);

// Command R: copy a phase from another experiment file into the lowest free number.
void copy_phase(int iexp, Array1<int>& phtype, int& nph);

}  // namespace vorn::phase_menu
