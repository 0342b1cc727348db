// Raw histogram files: opening in any record form, the bank list, header parsing, the points
// of one bank in the STD, ESD, ALT, FXY and FXYE layouts, and time maps.
// Owns the open dialogue's default name and the point reader's record cache.
// Never trusts a count from the file: channels, record counts and time-map sizes are
// checked before they index anything.
#pragma once
#include <span>
#include <string>

#include "lib/base/array1.h"
#include "lib/base/limits.h"
#include "lib/base/os.h"

namespace vorn {

// Open FNAME (up to its first blank) on the first free unit from IUNIT. 82-byte records are
// used as they stand; 80-byte records and text lines are copied into a private scratch file
// of 82-byte records in TMPDIR (else /tmp), removed when the unit closes. IERR 0 when open;
// SCRATCH_FAILED when the scratch file could not be made or written, which is said with the
// system's reason; other values are the file's own failure, kept on unit IUNIT.
void OPNDAF(int& IUNIT, const std::string& FNAME, int& IERR);
constexpr int SCRATCH_FAILED = 2;
// When NAME exists but is no regular file (a directory, a device, a pipe, a socket), says so
// (" *** ERROR - File NAME is a device, not a regular file ***") and returns true.
bool said_not_regular(const std::string& name);
// The line " *** File NAME: reason" of the last failure kept on a unit, when there is one.
void say_failure(int unit);
// A file a run reads, which no file it writes under a typed name replaces, however it is
// named: its identity and what it is ("the raw data file").
struct ReadFile {
  OsFileInfo id;
  std::string what;
};
// When NAME stands for one of the files READ (a link or another name of it included), says so
// (" *** The file NAME is the raw data file - it is not overwritten; another name is needed ***")
// and returns true.
bool said_read_file(const std::string& name, std::span<const ReadFile> READ);
// The dialogue that names and opens a raw file (IOUT 0) or creates one (IOUT not 0).
// FNAME is 66 characters; IASKED 1 when the name was asked.
void OPNRAW(int& IRAW, int IOUT, std::string& FNAME, int& IASKED);
// List the header records of the banks (and time maps) of an open raw file.
void RAWBNK(int IRAW);
// Parse one header record (80 characters). BINTYP 8 characters, TYPE 4 ("STD ", "ESD ",
// "ALT ", "FXY ", "FXYE"). IERR 0 when every number parsed and the counts are not negative.
void PRSBANK(const std::string& LINE, int& IBANK, int& NCHAN, int& NREC, std::string& BINTYP,
             Array1<float>& BCOEF, int& IERR, std::string& TYPE);
// Read bank IBANK into X, Y and (IWT not 0) VAR; point i is element i-1. The spans' sizes are
// the capacity: a bank with more points is refused. HTYPE column 3 "T" gives intensities per
// microsecond. IERR 0 on success; 1 bad header; 2 bank or time map not found; 3 bank or time
// map too large or unusable; other values from SETBIN.
void RDRAWHST(int IRAW, int IBANK, const std::string& HTYPE, std::string& TITLE, int& NCHAN,
              std::span<float> X, std::span<float> Y, int IWT, std::span<float> VAR, int& IERR);
// Point I of the bank whose data start at record IREC0; I = 0 resets the record cache.
void RDRAWPT(int IRAW, const std::string& TYPE, int IREC0, int I, float& X, float& Y, float& E,
             float& STEP, int& NCNT);
// Find time map MAPNO from record IREC on and load it into RAWBIN; NTMAP is the channel where
// the map ends. IERR 0 found, 2 end of file first, 1 bad header, 3 map unusable.
void RDTMAP(int IRAW, int IREC, int MAPNO, int& NTMAP, int& IERR);

// Record n of a raw file in normal form as 80 characters: IO_OK, or IO_END past the end of the
// file. A read error stops the run, naming the record, the file and the reason.
int read_raw_record(int unit, int n, std::string& rec);

// Stops the run on read status rc of record n of a raw file, naming the record first.
[[noreturn]] void stop_at_record(int rc, int unit, int n);

}  // namespace vorn
