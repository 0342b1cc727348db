// Opening raw and instrument files in any of their three record forms, and the dialogue that
// names a raw file. Files of other forms are copied into a private scratch file of 82-byte
// records, so every reader sees one form.
#include <cerrno>
#include <string>

#include "lib/base/os.h"
#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/datafiles/datafiles_util.h"
#include "lib/datafiles/instfile.h"
#include "lib/datafiles/rawfile.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/record.h"

namespace vorn {

namespace {

void say(std::string_view line) { unit_write_line(6, line); }

// The scratch file failed, not the file copied: say which, where, and why.
int scratch_failed(int scratch, const std::string& source, const std::string& dir, std::string_view what) {
  std::string name;
  int err = 0;
  const std::string reason = unit_last_failure(scratch, name, err) ? os_reason(err) : "unknown reason";
  say(" *** The scratch copy of " + source + " in " + dir + " cannot be " + std::string(what) + ": " + reason +
      " ***");
  return SCRATCH_FAILED;
}

// Copy the source on unit src into a new scratch unit; records are 80 characters + CR LF.
int copy_to_scratch(int src, bool sequential, int scratch, const std::string& source) {
  const std::string dir = os_scratch_dir();
  if (unit_open(scratch, "", FileStatus::Scratch, Access::Direct, KEYED_RECL) != IO_OK)
    return scratch_failed(scratch, source, dir, "made");
  std::string rec;
  for (int n = 1;; ++n) {
    int st = sequential ? unit_try_read_line(src, rec, KEYED_LINE) : unit_read_rec(src, n, rec);
    if (st > 0) stop_at_record(st, src, n);  // not the end of the file: the copy would lack the rest
    if (st != IO_OK) break;
    if (unit_write_rec(scratch, n, fit(rec, KEYED_LINE) + "\r\n") != IO_OK) {
      const int rc = scratch_failed(scratch, source, dir, "written");
      unit_close(scratch);
      return rc;
    }
  }
  return IO_OK;
}

// Whether the records of a direct-access file are whole: 82-byte records each end in CR LF,
// 80-byte records hold no line end. A read error stops the run, naming the first record the
// read was for.
bool whole_records(int unit, int recl) {
  constexpr int BLOCK = 1024;
  std::string data;
  for (int first = 1;; first += BLOCK) {
    if (int rc = unit_read_recs(unit, first, BLOCK, data); rc != IO_OK) stop_at_record(rc, unit, first);
    const std::size_t n = static_cast<std::size_t>(recl);
    for (std::size_t at = 0; at < data.size(); at += n) {
      const std::string_view r(data.data() + at, n);
      const bool whole = recl == KEYED_RECL ? r.substr(KEYED_LINE) == "\r\n" : r.find('\n') == std::string_view::npos;
      if (!whole) return false;
    }
    if (data.size() < BLOCK * n) return true;
  }
}

// The shared answer handling of the open dialogue: "$", help, QUIT and "/".
// Returns true with a name to try; false to ask again.
bool take_answer(std::string answer, const std::string& deflt, std::string& name) {
  std::string a = trim_left(answer);
  if (a.rfind('$', 0) == 0 && is_blank(a.substr(1))) {
    SYSCMD();
    return false;
  }
  if (is_blank(a) || a[0] == '?') {
    say(" This file must be in standard VORN powder data format");
    say("  $    - to enter DCL command");
    say("  /    - for default (if any)");
    say("  QUIT - to quit program");
    return false;
  }
  if (trim_right(a) == "QUIT") stop("Program stopped in OPNRAW");
  if (trim_right(a) == "/" && !is_blank(deflt)) a = deflt;
  name = first_word(a);
  if (name.empty()) {
    say(" *** No file name given ***");
    return false;
  }
  return true;
}

}  // namespace

bool said_not_regular(const std::string& name) {
  const OsFileType type = os_file_type(name);
  const std::string kind = os_type_words(type);
  if (kind.empty()) return false;
  say(" *** ERROR - File " + name + " is " + kind + ", not a regular file ***");
  return true;
}

bool said_read_file(const std::string& name, std::span<const ReadFile> READ) {
  OsFileInfo named;
  if (!os_stat(name, named)) return false;
  for (const ReadFile& f : READ)
    if (f.id.same_file(named)) {
      say(" *** The file " + name + " is " + f.what + " - it is not overwritten; another name is needed ***");
      return true;
    }
  return said_held(name);
}

void say_failure(int unit) {
  std::string name;
  int err = 0;
  if (unit_last_failure(unit, name, err)) say(" *** File " + name + ": " + os_reason(err));
}

void OPNDAF(int& IUNIT, const std::string& FNAME, int& IERR) {
  std::string name = first_word(FNAME);
  long long size = os_file_size(name);
  if (size < 0) {
    IERR = IO_ERR;
    return;
  }
  // The size names a form only when the content agrees with it: a text file whose length
  // happens to fit would be cut into pieces of its lines. Anything else is read as lines.
  int scratch = IUNIT;
  FNDUNIT(scratch);
  if (size % KEYED_RECL == 0) {
    IUNIT = scratch;
    IERR = unit_open_input(IUNIT, name, Access::Direct, KEYED_RECL);
    if (IERR != IO_OK || whole_records(IUNIT, KEYED_RECL)) return;
    unit_close(IUNIT);
  }
  // The scratch copy takes the first free unit from IUNIT; the source any other free unit.
  int src = scratch + 1;
  FNDUNIT(src);
  bool sequential = true;
  if (size % KEYED_LINE == 0) {
    IERR = unit_open_input(src, name, Access::Direct, KEYED_LINE);
    sequential = IERR == IO_OK && !whole_records(src, KEYED_LINE);
    if (sequential) unit_close(src);
  }
  if (sequential) IERR = unit_open_input(src, name, Access::Sequential);
  if (IERR != IO_OK) {
    IUNIT = src;  // where the failure is kept, for the caller's message
    return;
  }
  say(sequential ? " File is apparently sequential access format" : " File is apparently unix direct access format");
  say(" conversion to DOS direct access scratch attempted");
  IERR = copy_to_scratch(src, sequential, scratch, name);
  unit_close(src);
  if (IERR != IO_OK) return;
  IUNIT = scratch;
  say(" Conversion to scratch complete");
  say(" Use SABLUTE to avoid this conversion");
}

void OPNRAW(int& IRAW, int IOUT, std::string& FNAME, int& IASKED) {
  static std::string deflt(66, ' ');
  IASKED = 0;
  std::string name = first_word(FNAME);
  bool given = !name.empty();
  for (;;) {
    bool asked = false;
    if (!given) {
      std::string answer(255, ' ');
      if (IOUT == 0) {
        if (!is_blank(deflt)) {
          say(" Default filename:");
          say(" " + first_word(deflt));
          say(" Enter raw histogram input file name (<?>,$,/,QUIT)");
        } else {
          say(" Enter raw histogram input file name (<?>,$,QUIT)");
        }
        ASKSTR(" ", 0, answer);
      } else {
        ASKSTR("Enter raw histogram output file name", 0, answer);
      }
      if (!take_answer(answer, IOUT == 0 ? deflt : std::string(), name)) continue;
      if (said_unkept_name(name, 66)) continue;  // callers store FNAME, 66 characters
      asked = true;
      IASKED = 1;
    }
    given = false;
    if (said_not_regular(name)) continue;  // nothing such is read or made under its name
    bool existed = os_file_type(name) == OsFileType::Regular;
    if (existed) {
      int ierr;
      OPNDAF(IRAW, name, ierr);
      if (ierr == SCRATCH_FAILED) continue;
      if (ierr != 0) {
        say(" There are problems with " + name);
        say_failure(IRAW);
        say(" ***** A new file name is needed *****");
        continue;
      }
      std::string title;
      if (read_raw_record(IRAW, 1, title) != IO_OK) title = blanks(80);
      say(IOUT == 0 ? " Header on file:" : " File exists.  The header on this file is:");
      say(" " + title);
    } else if (IOUT == 0) {
      say(" ***** File " + name + " does not exist *****");
      continue;
    } else {
      int unit = IRAW;
      FNDUNIT(unit);
      if (unit_open(unit, name, FileStatus::New, Access::Direct, KEYED_RECL) != IO_OK) {
        say(" *** File " + name + " already exists ***");
        continue;
      }
      IRAW = unit;
    }
    if (asked && existed) {
      std::string answer(1, ' ');
      ASKSTR("Is this the correct file (<Y>/N/Q)?", 0, answer);
      char c = upper(answer.substr(0, 1))[0];
      if (c == 'N') {
        unit_close(IRAW);
        continue;
      }
      if (c == 'Q') stop("MORLAN aborted");
      assign(deflt, name);
    }
    // What the run reads no output of it replaces, under any name.
    if (OsFileInfo id; existed && IOUT == 0 && os_stat(name, id)) files_hold(id, "the raw data file");
    FNAME = fit(name, 66);
    return;
  }
}

}  // namespace vorn
