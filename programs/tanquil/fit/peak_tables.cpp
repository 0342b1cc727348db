// Peak parameters of each kind and profile type: their names in order, how the listing breaks
// its lines and the prompts with which mode C asks values and mode V asks flags, group by group.
#include "programs/tanquil/fit/peakfit_internal.h"

namespace vorn {

namespace {

// Prompt j of a group is asked for parameter first+j and names the parameters from there to the
// group's end. A two-parameter group fills only two of its three prompt slots; the third stays
// null and is never read, because count bounds every loop over the group.
constexpr PeakGroup POS_INT = {1, 2,
                               {"Enter new values for pos and int", "Enter new value for int"},
                               {"Enter refinement flags for pos and int (Y/<N>)",
                                "Enter refinement flag for int (Y/<N>)"}};

// Shared by time-of-flight types 1 and 3 to 5, whose first three parameters are pos, int and alp.
constexpr PeakGroup POS_INT_ALP = {1, 3,
                                   {"Enter new values for pos, int and alp", "Enter new values for int and alp",
                                    "Enter new value for alp"},
                                   {"Enter refinement flags for pos, int and alp (Y/<N>)",
                                    "Enter refinement flags for int and alp (Y/<N>)",
                                    "Enter refinement flag for alp (Y/<N>)"}};

// A function rather than a constant because the sig and gam pair sits at place 3 in
// energy-dispersive type 2 and at place 6 in time-of-flight type 2; constexpr keeps it usable
// inside the constant tables.
constexpr PeakGroup SIG_GAM_AT(int first) {
  return {first, 2,
          {"Enter new values for sig and gam", "Enter new value for gam"},
          {"Enter refinement flags for sig and gam (Y/<N>)", "Enter refinement flag for gam (Y/<N>)"}};
}

// Energy dispersive, types 1 and 2.
constexpr PeakLayout XE_LAYOUT[2] = {
    {3, {"pos", "int", "sig"}, {3}, 1,
     {{1, 3,
       {"Enter new values for pos, int and sig", "Enter new value for int and sig", "Enter new value for sig"},
       {"Enter refinement flags for pos, int and sig (Y/<N>)", "Enter refinement flag for int and sig (Y/<N>)",
        "Enter refinement flag for sig (Y/<N>)"}}}},
    {4, {"pos", "int", "sig", "gam"}, {4}, 2, {POS_INT, SIG_GAM_AT(3)}},
};

// Constant wavelength, types 1 to 5 (3, 4 and 5 alike).
constexpr PeakLayout CW_AXIAL_LAYOUT = {
    6, {"pos", "int", "S/L", "H/L", "sig", "gam"}, {3, 3}, 2,
    {{1, 3,
      {"Enter new values for pos, int and S/L", "Enter new values for int and S/L", "Enter new value for S/L"},
      {"Enter refinement flags for pos, int and S/L (Y/<N>)", "Enter refinement flags for int and S/L (Y/<N>)",
       "Enter refinement flag for S/L (Y/<N>)"}},
     {4, 3,
      {"Enter new values for H/L, sig and gam", "Enter new values for sig and gam", "Enter new value for gam"},
      {"Enter refinement flags for H/L, sig and gam (Y/<N>)", "Enter refinement flags for sig and gam (Y/<N>)",
       "Enter refinement flag for gam (Y/<N>)"}}}};

// Indexed by profile type less one for types 1 and 2; peak_layout sends types 3, 4 and 5 to the
// third entry. In the first entry, lines {2, 2} lists pos and int on one line and asy and sig on
// the next.
constexpr PeakLayout CW_LAYOUT[3] = {
    {4, {"pos", "int", "asy", "sig"}, {2, 2}, 2,
     {POS_INT,
      {3, 2,
       {"Enter new values for asy and sig", "Enter new value for sig"},
       {"Enter refinement flags for asy and sig (Y/<N>)", "Enter refinement flag for sig (Y/<N>)"}}}},
    {5, {"pos", "int", "asy", "sig", "gam"}, {2, 3}, 2,
     {POS_INT,
      {3, 3,
       {"Enter new values for asy, sig and gam", "Enter new values for sig and gam", "Enter new value for gam"},
       {"Enter refinement flags for asy, sig and gam (Y/<N>)", "Enter refinement flags for sig and gam (Y/<N>)",
        "Enter refinement flag for gam (Y/<N>)"}}}},
    CW_AXIAL_LAYOUT,
};

// Time of flight, types 1 to 5 (3, 4 and 5 alike).
constexpr PeakLayout TOF_LAYOUT[3] = {
    {5, {"pos", "int", "alp", "bet", "sig"}, {3, 2}, 2,
     {POS_INT_ALP,
      {4, 2,
       {"Enter new values for bet and sig", "Enter new value for sig"},
       {"Enter refinement flags for bet and sig (Y/<N>)", "Enter refinement flag for sig (Y/<N>)"}}}},
    {7, {"pos", "int", "alp", "bet", "rat", "sig", "gam"}, {2, 3, 2}, 3,
     {POS_INT,
      {3, 3,
       {"Enter new values for alp, bet and rat", "Enter new values for bet and rat", "Enter new value for rat"},
       {"Enter refinement flags for alp, bet and rat (Y/<N>)", "Enter refinement flags for bet and rat (Y/<N>)",
        "Enter refinement flag for rat (Y/<N>)"}},
      SIG_GAM_AT(6)}},
    {6, {"pos", "int", "alp", "bet", "sig", "gam"}, {3, 3}, 2,
     {POS_INT_ALP,
      {4, 3,
       {"Enter new values for bet, sig and gam", "Enter new values for sig and gam", "Enter new value for gam"},
       {"Enter refinement flags for bet, sig and gam (Y/<N>)", "Enter refinement flags for sig and gam (Y/<N>)",
        "Enter refinement flag for gam (Y/<N>)"}}}},
};

}  // namespace

// Maps kind and type straight to a table entry, with no table built at run time. Kind 'C' with
// type 4 gives &CW_LAYOUT[2] and type 2 gives &CW_LAYOUT[1]. Type 0 or 6 gives null, as do kind
// 'E' with type 3 and any kind letter other than T, C and E.
const PeakLayout* peak_layout(char kind, int ptype) {
  switch (kind) {
    // Energy-dispersive data has only two types, so its table holds one entry per type.
    case 'E': return ptype >= 1 && ptype <= 2 ? &XE_LAYOUT[ptype - 1] : nullptr;
    case 'C': return ptype >= 1 && ptype <= 5 ? &CW_LAYOUT[ptype < 3 ? ptype - 1 : 2] : nullptr;
    case 'T': return ptype >= 1 && ptype <= 5 ? &TOF_LAYOUT[ptype < 3 ? ptype - 1 : 2] : nullptr;
    default: return nullptr;
  }
}

}  // namespace vorn
