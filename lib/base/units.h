// The unit table: files addressed by unit number, as every routine of the system reaches them.
// Owns units 5 (standard input) and 6 (standard output), direct-access files of fixed-length
// records, sequential text files, and the table of the files a run holds. Never buffers a
// direct-access write (each goes to disk at once), and never opens an output over a file held.
#pragma once
#include <string>
#include <string_view>

#include "layout.h"

namespace vorn {

struct OsFileInfo;

enum class FileStatus { New, Old, Unknown, Scratch };
enum class Access { Sequential, Direct, Append };
enum class CloseStatus { Keep, Delete };

// I/O status as the system tests it: 0 ok, -1 end of file, > 0 error.
constexpr int IO_OK = 0;
constexpr int IO_END = -1;
constexpr int IO_ERR = 1;

// Open a file on a unit. Direct access needs recl > 0 (bytes per record).
// New fails when the file exists, Old when it does not; Scratch makes a private
// temporary file in os_scratch_dir() that never has a name (name is ignored). Unknown and Append
// refuse a file held (ETXTBSY), a directory (EISDIR), a pipe or a socket (ESPIPE), without waiting.
// Returns an I/O status.
int unit_open(int unit, const std::string& name, FileStatus status, Access access, int recl = 0);
// An existing input file opened for reading only (sequential or direct access): never created,
// never written.
int unit_open_input(int unit, const std::string& name, Access access, int recl = 0);
// A new direct-access file created exclusively, private to this user, under `name` followed by
// its inode number or the number given (name gets the whole of it; os_create_unique).
int unit_create_unique(int unit, std::string& name, int recl, unsigned long long number = 0);
// A direct-access unit on a file already open on descriptor fd, which the unit takes over (and
// closes); name is the name it is known by. A negative fd is the -errno of an open that failed,
// kept as the unit's failure. Returns an I/O status.
int unit_open_fd(int unit, int fd, const std::string& name, int recl);
// A second descriptor of the file open on a unit (sequential units too, their buffered lines
// written first), for the caller to close; -errno on failure.
int unit_dup_fd(int unit);
// Moves an open unit to the free unit number `to`, known from then on by `name`. Returns an I/O status.
int unit_renumber(int from, int to, const std::string& name);
// A new direct-access file with no name yet, in the directory of `name`, which it gets only from
// unit_name_file; a run that ends before leaves nothing of it (os_create_unnamed).
int unit_create_unnamed(int unit, const std::string& name, int recl);
// Gives the file of unit_create_unnamed its name, never replacing a file of that name. Returns 0
// or errno (EEXIST when the name is taken).
int unit_name_file(int unit);
// Gives the file open on a unit the group and mode of the file `like` describes, and its owner
// where the user may. Returns 0 or errno (os_take_attributes).
int unit_take_attributes(int unit, const OsFileInfo& like);
// Gives the file open on a unit the mode bits `mode` and checks them (os_give_mode); after the
// last write, since a write may clear the set-id bits. Returns 0 or errno.
int unit_give_mode(int unit, int mode);
// Facts of the file open on a direct-access unit (os_fstat); false when there is none.
bool unit_file_info(int unit, OsFileInfo& info);
bool unit_is_open(int unit);
// First unit not in use from iunit upward (from 11 when iunit lies outside 11..90);
// stops the program when every unit up to 99 is taken.
void FNDUNIT(int& iunit);
// Whether an open file could be opened for writing (a file open only for reading: false).
bool unit_writable(int unit);
// The last failure on a unit number since it was last opened: the file's name and errno.
bool unit_last_failure(int unit, std::string& name, int& err);
// ---- the files a run holds ----
// Every file open on a unit is held while it is open; an input (unit_open_input) and a file
// named by files_hold for the rest of the run. No output opened under a name replaces one.
// What the file on a unit is, as refusals name it ("the macro file being recorded").
void unit_hold(int unit, std::string what);
// A file the run holds though no unit has it open (the file a scratch copy was made from, a
// backup); files_release lets it go.
void files_hold(const OsFileInfo& id, std::string what);
void files_release(const OsFileInfo& id);
// What NAME (a link followed) stands for among the files held, or what it is when it is no
// regular file ("a pipe (FIFO)"); "" when neither.
std::string held_as(const std::string& name);
// When held_as(NAME) is not "", says " *** The file NAME is WHAT - it is not overwritten;
// another name is needed ***" and returns true.
bool said_held(const std::string& name);
// A sequential output file made or overwritten (emptied) under NAME, with an exclusive lock on
// the file itself while it is open; with exclusive only ever made new. Nothing is cut before
// the lock is had. IO_ERR keeps the reason: ETXTBSY for a file held, EWOULDBLOCK for one that
// another process holds locked, EISDIR or ESPIPE for what is no regular file, EEXIST.
int unit_open_output(int unit, const std::string& name, bool exclusive = false);

// Close a unit; Delete removes its file while its name still holds it. Closing a closed unit does nothing. IO_ERR when a
// write of the file failed or the close itself did (unit_last_failure gives the reason).
int unit_close(int unit, CloseStatus status = CloseStatus::Keep);
void unit_close_all();
// The file name a unit was opened with ("" when not open).
std::string unit_name(int unit);
int unit_recl(int unit);

// Direct access: record n (1-based). A read past the end of the file gives IO_END.
// A write pads with blanks or cuts to the record length.
int unit_read_rec(int unit, int recno, std::string& rec);
int unit_write_rec(int unit, int recno, std::string_view rec);
// Whole records from record `first` on, written a block of many records at a time (a rewrite's
// new file); each block reaches the file at once.
int unit_write_recs(int unit, int first, std::string_view data);
// Records first..first+count-1 in one read: data gets the whole records that exist (fewer at
// the end of the file). Returns IO_OK, or IO_ERR.
int unit_read_recs(int unit, int first, int count, std::string& data);
// Number of whole records in a direct-access file.
int unit_nrec(int unit);
// Size in bytes of the file open on a direct-access unit; -1 when unknown.
long long unit_file_size(int unit);

// Characters of a line a reader keeps unless it says otherwise: an answer line.
constexpr std::size_t LINE_LIMIT = 255;
// A line that runs on past this many characters is not a line of text.
constexpr std::size_t LINE_RUN = 65536;
// Sequential text: one line without its LF (a trailing CR is stripped), its first `limit`
// characters kept and the rest of it passed over. IO_OK or IO_END: a line of a file that cannot
// be read, or that does not end within LINE_RUN characters, stops the run through STPIOERR with
// the file's name and the reason, since every reader of lines would take it for the end of the
// file. On the terminal (unit 5) either gives IO_ERR; the rest of such a long line is passed over
// to its end first (a line that does not end within 64 times LINE_RUN stops the run).
int unit_read_line(int unit, std::string& line, std::size_t limit = LINE_LIMIT);
// The same, but a failure gives IO_ERR (unit_last_failure gives the reason when the system
// gave one), for a caller that names what it was reading before it stops the run.
int unit_try_read_line(int unit, std::string& line, std::size_t limit = LINE_LIMIT);
// Write one line (LF appended). A failed write of a sequential file is kept on its unit: every
// later write, a rewind, a sync and the close fail with its reason too, so that a caller that
// checks the close learns of any lost line (the close also reports what fails as the last
// buffered lines reach the file).
int unit_write_line(int unit, std::string_view line);
// Write text with no line end (a prompt).
int unit_write_text(int unit, std::string_view text);
int unit_rewind(int unit);
// Flush a unit's data to disk (fsync for files).
int unit_sync(int unit);
// Flush standard output; done before every read of standard input.
void unit_flush_stdout();

// Write the records of a layout, one line each.
int unit_write_list(int unit, std::string_view layout, const OutList& out);
template <class... A>
int unit_write(int unit, std::string_view layout, const A&... a) {
  OutList out;
  (out.add(a), ...);
  return unit_write_list(unit, layout, out);
}

// Read items by a layout from sequential lines of a unit ('/' reads the next line).
// Returns 0, IO_END at end of file, IO_ERR on a bad field.
template <class... A>
int unit_read(int unit, std::string_view layout, A&... a) {
  InList in;
  (in.add(a), ...);
  return layout_read_from(layout, in, [unit](std::string& line) { return unit_read_line(unit, line); });
}

// Tests only: the n-th file write from now on (1 = the next) fails as on a full disk; 0 turns
// this off.
void units_fail_write_after(int n);
// Tests only: the n-th read of a file from now on (a line or a direct-access read) fails with
// an input/output error; 0 turns this off.
void units_fail_read_after(int n);

}  // namespace vorn
