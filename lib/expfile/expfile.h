// The experiment file: keyed records on disk, their index in memory, run start, rewrite with
// backups, history numbers and the record-key builders.
// Owns ISAMCOM (the index of the open keyed files) and every write to a keyed file.
// Never trims a key, never leaves a half-written file under the experiment's name.
//
// Invariants:
//  - A keyed file is made of 82-byte records: 12-character key, 68-character value, CR, LF.
//    Records are written one by one, at once, at their record number; new ones go after the last.
//  - While a unit holds an index slot, the index describes the file: every write and delete goes
//    through it, and the lookup map beside the sorted list holds exactly the live entries.
//  - A rewrite writes a new file under a name unique to the run, syncs it, makes the backup as a
//    second name of the old file (never replacing a name), and then renames the new file over
//    the old one: the experiment's name exists at every moment, and a backup is never written.
//  - A run holds the experiment's lock file from before its first read to its end; a run that
//    fails or is interrupted renames its own backup back over the experiment file.
//  - A run opens its experiment file by name once, at its start: every check, read and write goes
//    through that open file, and after a rewrite through the new file the run made.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "lib/base/array1.h"

namespace vorn {

constexpr int ISAM_MAXREC = 30000;  // entries per slot
constexpr int ISAM_SLOTS = 2;       // keyed files open at a time
extern const std::string DELETED_KEY;  // "~~~~~~~~~~~~"

// One slot of the index. KEYS, RECNO and INDX are 1-based as the records are counted.
struct IsamSlot {
  int UNITS = 0;              // unit holding the slot; 0 = free
  Array1<std::string> KEYS;   // 12 characters per entry, entry order
  Array1<int> RECNO;          // record number of each entry
  Array1<int> INDX;           // positions 1..NREC: entry numbers in key order
  int NREC = 0;               // length of the sorted list
  int NPHYS = 0;              // records in the file
  int ICUR = 0;               // read cursor: a position in the sorted list
};
struct IsamCom {
  IsamSlot slot[ISAM_SLOTS];
};
extern IsamCom ISAMCOM;

// ---- keyed records ----
// The mode follows the declared lengths: KEY of 12 characters (not all blank) reads exactly,
// a shorter KEY reads by prefix (VALUE gets the 68 columns after the prefix), KEY of 12 blanks
// reads the next record in key order (KEY gets its key); a VALUE of exactly 6 characters
// holding "DELETE" deletes the record found. VALUE keeps its size (an empty VALUE is taken as
// 68 characters). Returns 0 found, 1 not found.
int READEXP(int iunit, std::string& key, std::string& value);
int READEXP(int iunit, std::string_view key, std::string& value);
// Replace the record with KEY (padded to 12) or add it; a value longer than 68 stops the run.
void WRITEXP(int iunit, std::string_view key, std::string_view value);

// Explicit forms, so that no caller changes the mode by the length of a string.
// VALUE always comes back as 68 characters.
int read_exact(int iunit, std::string_view key, std::string& value);     // key padded to 12
int read_prefix(int iunit, std::string_view prefix, std::string& value);  // columns after prefix
// The first record whose key begins with PREFIX: its whole key and its value (columns 13-80).
int find_prefix(int iunit, std::string_view prefix, std::string& key, std::string& value);
// The next live record after the cursor; KEY is blanked by the call itself.
int read_next(int iunit, std::string& key, std::string& value);
int delete_exact(int iunit, std::string_view key);
int delete_prefix(int iunit, std::string_view prefix);
int delete_next(int iunit, std::string& key);

void CLOSEISAM(int iunit, std::string_view status);  // "KEEP" or "DELETE"
void STARTISAM(int iunit);
int READISAM(int iunit, std::string& key, std::string& value);
void WRITEISAM(int iunit, std::string_view key, std::string_view value);
void DELISAM(int iunit, std::string_view key);
bool TESTISAM(int iunit);
void SORTKEY(const Array1<std::string>& keys, Array1<int>& indx, int n);
[[noreturn]] void STPBADKEY(int iunit, std::string_view key, int ires);
int CNVRECL(int n);

// ---- run start ----
// The program's command-line arguments (argument 1 = the experiment name); call from main.
void set_run_arguments(int argc, char** argv);
void STRTRN(std::string_view prgnam, std::string_view status, std::string_view dev, int& iexp, int& lst,
            int& iterm);
void OPNEXP(std::string_view stat, std::string_view disp, std::string_view fname, int& iexp, int& ierr);
void GETEXPNM(std::string_view prgnam, std::string& fname, int& lfn, std::string& dir, int& ldir, int& iasked);
void RCVEXP(std::string_view fname, int lfn, int& ierr);
// The experiment file's name as the run was given it, for the file FILE that it stands for
// (a link's target); any other name comes back as it is.
std::string experiment_given_name(const std::string& file);

// ---- version upgrade ----
// Sets up one atom type's scattering records from the atom data file while a version-0 file is
// converted; the program registers it, since the atom data reader lies above this module.
using AtomTypeSetup = void (*)(int iexp, const std::string& name);
void set_upgrade_atom_setup(AtomTypeSetup setup);
// Convert the open file from layout IVER up to the current one; "     VERSION" is the caller's.
void UPGEXP(int iexp, int& iver);

// ---- rewrite, backups, history ----
void REWRTEXP(int& iexp, std::string_view disp);  // "KEEP" or "DELETE"
void NXTHSTRY(int iexp, int iout, int& nhstry);
// Rename OLD to NEW, never replacing an existing NEW. Returns 0 or the platform's error code.
int RENFIL(std::string_view oldname, std::string_view newname);
std::string INTHEX(int n);           // 4 upper-case hexadecimal digits
int HEXINT(std::string_view text);   // 8 hexadecimal digits

// ---- record keys and the histogram list ----
constexpr int MAXHST = 99;
std::string PHSKEY(int n);
std::string HSTKEY(int n);
std::string HAPKEY(int nph, int nhst);
std::string INSKEY(int n);
// HTYP: 99 types of 4 characters (resized to 99 when smaller).
void RDHSTTYP(int iexp, int& nhst, Array1<std::string>& htyp);
void WRHSTTYP(int iexp, int nhst, const Array1<std::string>& htyp);

}  // namespace vorn
