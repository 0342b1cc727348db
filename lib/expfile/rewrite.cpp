// The rewrite of an experiment file in key order with its numbered backup, the next history
// number, and the small services they use.
#include <cerrno>
#include <functional>

#include "lib/base/os.h"
#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"
#include "lib/expfile/internal.h"
#include "lib/expfile/record.h"

namespace vorn {
namespace {

const char HEXDIGITS[] = "0123456789ABCDEF";
constexpr int MAXRUN = 999;

// One above the highest backup that exists (gaps below it are not filled); "" when .OFF exists.
// Any name counts, a dangling link included: the backup could not take it.
std::string next_backup(const std::string& base) {
  for (int k = 255; k >= 0; --k)
    if (os_name_exists(backup_name(base, k))) return k == 255 ? std::string() : backup_name(base, k + 1);
  return backup_name(base, 1);
}

[[noreturn]] void copy_failed(int iexp, int ierr, int iunit) {
  CLOSEISAM(iexp, "KEEP");
  unit_write(6, "(A)", " **** FATAL ERROR - copy of experiment file failed ****");
  STPIOERR(ierr, iunit);
}

[[noreturn]] void rename_failed(const std::string& from, const std::string& to, int err, int iunit) {
  unit_write(6, "(7A)", " **** ERROR - Could not rename ", from, " to ", to, ": ", os_reason(err), " ****");
  STPIOERR(err, iunit);
}

// The new file's records: every live record, in key order, whatever its key (one added by hand
// before the title included). Of records with equal keys (a file edited by hand) only the first
// is kept: it is the one every read has seen. A file without a layout version keeps having
// none: it is of version 0 until it has been converted, also when a run is killed between this
// copy and the conversion. False when the file has no title record, or the copy lacks the last
// record that its layout version has.
bool new_records(int iexp, std::string& data) {
  std::string value;
  if (read_exact(iexp, "      DESCR ", value) != 0) return false;
  keyed_live_records(iexp, data);
  int version = 0;
  if (read_exact(iexp, "     VERSION", value) != 0 || !layout_read("(I5)", value, version)) version = 0;
  return read_exact(iexp, "ZZZZZZZZZZZZ", value) == 0 || (!data.empty() && predates_end_record(version));
}

[[noreturn]] void moved_in(const std::string& name) {
  unit_write(6, "(3A)", " **** ERROR - ", name,
             " is no longer the file this run opened: another was put under its name during the run; it is not"
             " replaced ****");
  stop_error();
}

// The names of a rewrite of the file open on iexp.
struct Names {
  std::string name;    // as the unit knows it
  std::string target;  // the file it stands for: a link is followed, and stays as it is
  std::string base;    // the target without its last ".EXP": the stem of its backups
};
Names names_of(int iexp) {
  Names n;
  n.name = unit_name(iexp);
  n.target = experiment_target(n.name);
  // The last ".EXP" ends the experiment name: a typed name 'A.EXP' opens A.EXP.EXP, whose
  // backups must not mix with those of A.EXP.
  n.base = experiment_base(n.target);
  return n;
}

std::string backup_for(const Names& n) {
  std::string backup = next_backup(n.base);
  if (backup.empty()) {
    unit_write(6, "(3A)", " **** ERROR - No backup number is left: ", backup_name(n.base, 255),
               " exists; remove old backups ****");
    stop_error();
  }
  return backup;
}

[[noreturn]] void no_backup(const std::string& backup, int rc) {
  unit_write(6, "(5A)", " **** ERROR - Could not make the backup ", backup, ": ", os_reason(rc), " ****");
  stop_error();
}

// The file open on iexp gets the name backup: a second name of it, else a copy read from it. Only
// while the name still holds that file, so that a file put there meanwhile (a backup restored by
// hand) is neither taken for the backup nor replaced. before runs first when it is refused.
void back_up_open_file(int iexp, const Names& n, const std::string& backup, const OsFileInfo& opened,
                       const std::function<void()>& before) {
  HoldInterrupts hold;  // made and noted together, so that an interrupt undoes it
  if (OsFileInfo now; !os_stat(n.target, now, false) || !now.same_file(opened)) {
    before();
    moved_in(n.name);
  }
  const int fd = unit_dup_fd(iexp);
  OsFileInfo made = opened;
  int rc = fd < 0 ? -fd : os_name_file(fd, backup);
  if (rc != 0 && (os_no_hard_links(rc) || rc == ENOENT)) rc = os_copy_fd(fd, backup, rewrite_stem(n.target), &made);
  os_close(fd);
  if (rc != 0) {
    before();
    no_backup(backup, rc);
  }
  run_backup_made(backup, n.target, n.name, made);
}

// A later backup of a run that keeps its changes: the records as the file would now hold them,
// in a new file of the old one's group and mode that gets its name only when it is whole.
void back_up_records(int iexp, const Names& n, const std::string& backup, const OsFileInfo& opened) {
  int u = iexp;
  FNDUNIT(u);
  int rc = unit_create_unnamed(u, backup, KEYED_RECL);
  if (rc != IO_OK) STPIOERR(rc, u);
  OsFileInfo made;
  rc = unit_take_attributes(u, opened);
  if (rc == 0) rc = unit_write_recs(u, 1, keyed_records(iexp)) == IO_OK ? 0 : EIO;
  if (rc == EIO) {
    std::string why;
    if (int err = 0; unit_last_failure(u, why, err)) rc = err;
  }
  if (rc == 0) rc = unit_give_mode(u, opened.mode);
  if (rc == 0) rc = unit_sync(u) == IO_OK ? 0 : EIO;
  if (rc == 0 && !unit_file_info(u, made)) rc = EIO;
  {
    HoldInterrupts hold;  // named and noted together
    if (rc == 0) rc = unit_name_file(u);
    if (rc == 0) run_backup_made(backup, n.target, n.name, made);
  }
  unit_close(u);
  if (rc != 0) no_backup(backup, rc);
}

// The unit whose changes the run keeps until its end; 0 when none.
int kept_unit = 0;

void put_in_place(int& iexp, const Names& n, std::string& data, const std::string& backup);

// A run that ends normally while it still keeps its changes (an editor's QUIT): they are put in
// the file as they stand, as each record would have been written.
void write_kept_changes(int status) {
  if (status != 0 || kept_unit == 0 || !keyed_deferred(kept_unit)) return;
  run_guard_stops();  // a failure now undoes the run as any other
  int iexp = kept_unit;
  std::string data = keyed_records(iexp);
  keyed_defer(iexp, false);
  put_in_place(iexp, names_of(iexp), data, "");
}

// The new file is written whole under a name of its own and synced; the backup, when asked for,
// is a second name for the old file (a hard link of the open file, else a copy of it); then one
// exchange of names puts the new file in the old one's place, and the run goes on with the new
// file as it has it open. The experiment's name exists at every moment, the backup is never
// written to, and the file is never opened by its name: what is under the name may no longer be
// the run's.
void put_in_place(int& iexp, const Names& n, std::string& data, const std::string& backup) {
  // The file this run has open: only that file is ever replaced.
  OsFileInfo opened;
  unit_file_info(iexp, opened);

  int inew = iexp;
  FNDUNIT(inew);
  // A name no experiment, backup or user file has, which the next run can prove its own: the
  // number of the file it replaces, which the exchange of names then leaves under its own.
  std::string temp = rewrite_stem(n.target);
  OsFileInfo made;
  {
    HoldInterrupts hold;  // made and noted together, so that an interrupt removes it
    int rc = unit_create_unique(inew, temp, KEYED_RECL, opened.ino);
    // That name taken by a file that is not this user's leftover: the new file's own number.
    std::string why;
    if (int err = 0; rc != IO_OK && unit_last_failure(inew, why, err) && err == EEXIST)
      rc = unit_create_unique(inew, temp = rewrite_stem(n.target), KEYED_RECL);
    if (rc != IO_OK) STPIOERR(rc, inew);
    // Known by its descriptor: a file put under the name since is not the run's.
    unit_file_info(inew, made);
    run_temp(temp, made);
  }
  // Only the run's own new file goes: another put under its name is not the run's to remove.
  const auto drop_new = [&] {
    if (OsFileInfo there; os_stat(temp, there, false) && there.same_file(made)) os_remove(temp);
    unit_close(inew);
    run_temp("", made);
  };
  // The group and every mode bit of the old file, or the old file stays: others of the group
  // must not lose their access. The mode is given again after the last write, which may have
  // cleared the set-id bits.
  const auto keeps_attributes = [&](int rc) {
    if (rc == 0) return;
    drop_new();
    unit_write(6, "(5A)", " **** ERROR - The new file cannot have the group and mode of ", n.name, ": ",
               os_reason(rc), " ****");
    stop_error();
  };
  keeps_attributes(unit_take_attributes(inew, opened));
  int ierr = unit_write_recs(inew, 1, data);
  if (ierr == IO_OK) keeps_attributes(unit_give_mode(inew, opened.mode));
  // Whole on disk before any name changes.
  if (ierr == IO_OK) ierr = unit_sync(inew);
  if (ierr != IO_OK) {
    drop_new();
    copy_failed(iexp, ierr, inew);
  }
  // A run whose lock file was taken away may no longer be alone: it replaces nothing.
  if (const std::string lost = run_lock_lost(); !lost.empty()) {
    drop_new();
    unit_write(6, "(5A)", " **** ERROR - ", lost, " was removed during this run, so another run may have got in: ",
               n.name, " is not replaced ****");
    stop_error();
  }
  if (!backup.empty()) back_up_open_file(iexp, n, backup, opened, drop_new);
  run_replacing(inew, n.target);
  int left = 0;
  {
    HoldInterrupts hold;  // the new file under the name and noted as the run's, together
    if (int rc = os_replace(temp, n.target, opened, made, left); rc != 0) {
      drop_new();
      if (rc != EEXIST) rename_failed(temp, n.target, rc, iexp);
      moved_in(n.name);
    }
    run_replaced(n.target, made);
    run_temp("", made);
  }
  CLOSEISAM(iexp, "KEEP");
  unit_close(iexp);
  // The file keeps the layout version it had: the start of the run has checked it.
  if (int rc = unit_renumber(inew, iexp, n.name); rc != IO_OK) STPIOERR(rc, inew);
  // The old file's name could not be removed (a full file system may refuse it): the changes are
  // in, and the next run removes the old file.
  if (left != 0)
    unit_write(6, "(7A)", " *** The changes are in ", n.name, "; the old file is left as ", temp, " (",
               os_reason(left), "), which the next run removes ***");
  os_sync_dir(n.target);
}

}  // namespace

std::string backup_name(const std::string& base, int k) { return base + ".O" + INTHEX(k).substr(2, 2); }

// In a run on its own experiment the rewrite with a backup is one of the run's records, not of
// the file: the backup is made at once from the file the run opened (later ones, of a converted
// file, from the records as the run holds them), the records are put in key order in memory,
// and the run keeps every change there until the rewrite that ends it writes them all in one
// new file. So a run writes its file once, and until then the file is as it was before the run.
// Any other rewrite (a file not the run's) is written at once.
void REWRTEXP(int& iexp, std::string_view disp) {
  const bool direct = unit_recl(iexp) > 0;
  const Names n = names_of(iexp);
  const bool keep = !text_equal(disp, "DELETE");
  const std::string backup = keep ? backup_for(n) : std::string();
  // Kept between calls: the second rewrite of a run reuses the memory of the first.
  static std::string data;
  if (!direct || !new_records(iexp, data)) copy_failed(iexp, 1, iexp);
  const bool kept = keyed_deferred(iexp);
  if (!keep || !run_keeps_changes(n.name)) {
    keyed_defer(iexp, false);
    put_in_place(iexp, n, data, backup);
    if (kept_unit == iexp) kept_unit = 0;
    return;
  }
  OsFileInfo opened;
  unit_file_info(iexp, opened);
  if (kept) back_up_records(iexp, n, backup, opened);
  else back_up_open_file(iexp, n, backup, opened, [] {});
  keyed_hold_rewritten(iexp, data);
  keyed_defer(iexp, true);
  static bool hooked = false;
  if (!hooked) on_stop_status(write_kept_changes);
  hooked = true;
  kept_unit = iexp;
}

void NXTHSTRY(int iexp, int iout, int& nhstry) {
  std::string key(12, ' '), value;
  std::string last(KEYED_LINE, ' ');
  int run = 0;
  int rc = read_exact(iexp, "     VERSION", value);
  while (rc == 0 && key <= "    HSTRY999") {
    int n = 0;
    if (key.compare(0, 9, "    HSTRY") == 0 && layout_read("(I3)", cols(key, 10, 12), n) && n >= 0) {
      last = key + value;
      run = n;
    }
    rc = read_next(iexp, key, value);
  }
  nhstry = 0;
  if (!is_blank(last)) {
    nhstry = run;
    CNTLIN(iout, 2);
    unit_write(iout, "(A)", " The last history record is :");
    unit_write(iout, "(2A)", " ", last);
  }
  nhstry = nhstry + 1;
  if (nhstry > MAXRUN) {
    unit_write(6, "(A,I3,A)", " *** ERROR - The history is full: run", MAXRUN, " has been recorded ***");
    stop_error();
  }
}

int RENFIL(std::string_view oldname, std::string_view newname) {
  return os_rename(trim_right(oldname), trim_right(newname), true);
}

std::string INTHEX(int n) {
  if (n < 0 || n > 0xFFFF) return "****";
  std::string s(4, '0');
  for (int i = 3; i >= 0; --i, n >>= 4) s[static_cast<std::size_t>(i)] = HEXDIGITS[n & 15];
  return s;
}

int HEXINT(std::string_view text) {
  // Eight digits at most, so the result fits an integer; blanks read as nothing.
  unsigned v = 0;
  for (char c : text.substr(0, std::min<std::size_t>(text.size(), 8))) {
    if (c == ' ') continue;
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return 0;
    v = (v << 4) | static_cast<unsigned>(d);
  }
  return static_cast<int>(v);
}

}  // namespace vorn
