// Services shared inside lib/expfile only.
#pragma once
#include <string>
#include <string_view>

#include "lib/base/os.h"

namespace vorn {

// WRITEXP for a value of at most 68 characters that reports a failed write instead of stopping.
int write_keyed_status(int iunit, std::string_view key, std::string_view value);
// A keyed file's records are read once, when its index is built, and kept: every read comes
// from them. While a unit is deferred its writes change only them, not the file (a run keeps its
// changes until the rewrite that ends it). keyed_defer returns whether it was deferred.
bool keyed_defer(int iunit, bool on);
bool keyed_deferred(int iunit);
// The records as the file would hold them: each write at its record number, new ones after.
const std::string& keyed_records(int iunit);
// data := every live record in key order, as the rewrite copies it: of equal keys the first (the
// one every read sees), a value without its trailing NULs.
void keyed_live_records(int iunit, std::string& data);
// The unit's records become RECS, those of keyed_live_records, with the index built anew from
// them, as if the file had been rewritten so; RECS gets the records held before (its memory is
// used again).
void keyed_hold_rewritten(int iunit, std::string& recs);
// A new empty keyed file, created exclusively (never over a file of that name), on the first
// free unit at or above iunit. Returns 0 or an error code.
int create_keyed(const std::string& fname, int& iunit);
// The value of the "     VERSION" record of a new file: the current version and the program
// file's date.
std::string new_version_value();
int write_new_version(int iunit);
// One record as it stands on disk: the key, the value, blanks to column 80, CR, LF.
std::string keyed_record(std::string_view key, std::string_view value);
// Opens an existing keyed file for reading and writing on the first free unit at or above iunit.
int open_keyed(const std::string& fname, int& iunit);
// Layouts before version 4 have no "ZZZZZZZZZZZZ" record: such a file is complete without it,
// and its conversion writes it.
constexpr bool predates_end_record(int version) { return version >= 0 && version < 4; }

// ---- the guard of a run ----
// A file name without its final ".EXP": the stem of its backups, lock and rewrites.
std::string experiment_base(const std::string& file);
// The file an experiment's name stands for: a link's target, else (a dangling link too) the name.
// In a run, the run's own file is the target its name had when the run started.
std::string experiment_target(const std::string& file);
// Backup number k of an experiment whose file without ".EXP" is base ('ABC.O0A').
std::string backup_name(const std::string& base, int k);
// The name of a rewrite's new file of target, before its inode number.
std::string rewrite_stem(const std::string& target);
// Takes the run's lock on experiment NAME (file NAME.EXP, and a link's target) before anything
// is read; another run holding it stops this one with the in-use line. Resolves a link once (one
// that leads nowhere stops the run), refuses what is no regular file before any lock is made,
// opens the file once for the whole run (exclusive), refuses a file with a second name, removes
// what a killed run's rewrite left, and installs the undo that a failed or interrupted run does.
void run_lock(const std::string& name, const std::string& file, bool exclusive);
// For the run's own experiment file (as given, or its target): true, with fd a new descriptor
// of the file the run opened at its start or has since made, or -errno when it had none to open.
// False for any other file, which is opened by its name.
bool run_open(const std::string& file, int& fd);
// The lock file that is no longer the one the run locked (removed, or made anew by another
// run); "" while every lock holds.
std::string run_lock_lost();
// Inside a run: a shared lock on another experiment that the run only reads, held to the run's
// end. Returns 0, or EWOULDBLOCK (after the in-use line) when a run is changing it.
int run_lock_reading(const std::string& file);
// Whether file is the run's own experiment in a run that changes it: such a run keeps its
// changes until the rewrite that ends it.
bool run_keeps_changes(const std::string& file);
// Makes the run's end undo it again on a failure, from inside the end of a run (a hook of stop).
void run_guard_stops();
// This run created the experiment file, open on unit iunit: a failed run removes it.
void run_created(const std::string& file, int iunit);
// The run's own backup of target now exists as the file made (its identity, from the descriptor
// it was made from; only the first counts): a failed run puts it back over target while its name
// still holds that file. shown is the experiment file's name as the user gave it.
void run_backup_made(const std::string& backup, const std::string& target, const std::string& shown,
                     const OsFileInfo& made);
// A rewrite's new file, made (its identity from its descriptor), that a failed run removes while
// path still holds it; "" once it is gone or renamed.
void run_temp(const std::string& path, const OsFileInfo& made);
// The rewrite's new file, open on unit inew, is about to take target's name: the run locks it as
// its own.
void run_replacing(int inew, const std::string& target);
// The rewrite has put the file info describes under target's name.
void run_replaced(const std::string& target, const OsFileInfo& info);

}  // namespace vorn
