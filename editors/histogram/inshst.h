// Insertion of a powder histogram from one bank of a raw data file and the matching set of an
// instrument parameter file, with its identity records, the copied set and the default records.
// Owns the last bank answered in a run (the default of the next insertion).
// Never writes a record of the histogram before everything the histogram needs is known to
// exist: a refusal, a quit or a missing piece leaves the experiment as it was.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "lib/base/array1.h"

namespace vorn {

// Add histogram NHST + 1 (IHST 0) or replace histogram IHST (1..NHST) of the experiment IEXP.
// HTYP holds the 99 types (grown to 99 when smaller); NHST and HTYP are updated and written
// when a histogram is written. YOBS and XPOS are work arrays whose sizes are the capacity for
// the bank's points. A missing or unopenable file stops the run.
void INSHST(int iexp, int& nhst, Array1<std::string>& htyp, int ihst, std::span<float> yobs,
            std::span<float> xpos);

// Exclusive or of the 32-bit patterns of the counts, low 28 bits kept.
int counts_checksum(std::span<const float> yobs);

}  // namespace vorn
