// What the peak editors, the refinement and the R command share inside the peak fitting:
// the parameter layouts of each kind and profile type.
#pragma once

namespace vorn {

// A run of parameters asked together: its mode C and mode V prompts, one per parameter.
struct PeakGroup {
  int first;  // number of the group's first parameter
  int count;
  const char* change[3];
  const char* flags[3];
};

// Parameters of one kind and profile type: names, listing lines and question groups.
struct PeakLayout {
  int npar;
  const char* names[7];
  int lines[3];  // parameters on each listing line, 0 after the last line
  int ngroup;
  PeakGroup group[3];
};

// Kind 'T' (time of flight), 'C' (constant wavelength) or 'E' (energy dispersive); null for a
// type the kind does not have.
const PeakLayout* peak_layout(char kind, int ptype);

}  // namespace vorn
