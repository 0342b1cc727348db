// The rewrite of an experiment file in key order with its numbered backup, the next history
// number, and the small services they use.
#include "lib/base/os.h"
#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"
#include "lib/expfile/internal.h"

namespace vorn {
namespace {

const char HEXDIGITS[] = "0123456789ABCDEF";
constexpr int MAXRUN = 999;

std::string backup_name(const std::string& base, int k) { return base + ".O" + INTHEX(k).substr(2, 2); }

// One above the highest backup that exists (gaps below it are not filled); "" when .OFF exists.
std::string next_backup(const std::string& base) {
  for (int k = 255; k >= 0; --k)
    if (os_file_exists(backup_name(base, k))) return k == 255 ? std::string() : backup_name(base, k + 1);
  return backup_name(base, 1);
}

[[noreturn]] void copy_failed(int iexp, int inew, int ierr) {
  CLOSEISAM(iexp, "KEEP");
  if (TESTISAM(inew)) CLOSEISAM(inew, "DELETE");
  else unit_close(inew, CloseStatus::Delete);
  unit_write(6, "(A)", " **** FATAL ERROR - copy of experiment file failed ****");
  STPIOERR(ierr, iexp);
}

[[noreturn]] void rename_failed(const std::string& from, const std::string& to, int ierr, int iunit) {
  unit_write(6, "(5A)", " **** ERROR - Could not rename ", from, " to ", to, " ****");
  STPIOERR(ierr, iunit);
}

// Copy every live record from "      DESCR " on, in key order. Of records with equal keys (a file
// edited by hand) only the first is kept: it is the one every read has seen. Returns 0 or the
// failed write's code.
int copy_records(int iexp, int inew) {
  std::string copied;
  return for_each_from(iexp, "      DESCR ", [&](const std::string& key, const std::string& value) {
    if (is_blank(key) || key == copied) return IO_OK;
    copied = key;
    // As WRITEXP takes a value: trailing NULs are not part of it.
    return write_keyed_status(inew, key, std::string_view(value).substr(0, static_cast<std::size_t>(len_trim_nul(value))));
  });
}

}  // namespace

void REWRTEXP(int& iexp, std::string_view disp) {
  const std::string name = unit_name(iexp);
  const bool direct = unit_recl(iexp) > 0;
  // The last ".EXP" ends the experiment name: a typed name 'A.EXP' opens A.EXP.EXP, whose
  // backups must not mix with those of A.EXP.
  const std::size_t at = name.rfind(".EXP");
  const std::string base = at == std::string::npos ? name : name.substr(0, at);
  const std::string newname = base + ".NEW";
  const bool keep = !text_equal(disp, "DELETE");

  std::string backup;
  if (keep) {
    backup = next_backup(base);
    if (backup.empty()) {
      unit_write(6, "(3A)", " **** ERROR - No backup number is left: ", backup_name(base, 255),
                 " exists; remove old backups ****");
      stop_error();
    }
  }

  int inew = iexp;
  if (int ierr = create_keyed(newname, inew); ierr != 0) STPIOERR(ierr, inew);
  int ierr = direct ? copy_records(iexp, inew) : IO_OK;
  std::string value;
  if (ierr == IO_OK) {
    // A file without a layout version gets the record a new file starts with.
    if (read_exact(inew, "     VERSION", value) != 0) ierr = write_new_version(inew);
  }
  if (ierr == IO_OK && read_exact(inew, "ZZZZZZZZZZZZ", value) != 0) ierr = 1;
  // Whole on disk before any name changes.
  if (ierr == IO_OK) ierr = unit_sync(inew);
  if (ierr != IO_OK) copy_failed(iexp, inew, ierr);

  CLOSEISAM(iexp, "KEEP");
  unit_close(iexp);
  if (keep)
    if (int rc = RENFIL(name, backup); rc != 0) rename_failed(name, backup, rc, iexp);
  CLOSEISAM(inew, "KEEP");
  // Without a backup the new file replaces the old one in a single rename, so that a file of
  // the experiment's name exists at every moment.
  int rc = keep ? RENFIL(newname, name) : os_rename(newname, name);
  if (rc != 0) rename_failed(newname, name, rc, iexp);
  OPNEXP("SHARED", "KEEP", name, iexp, ierr);
  if (ierr != 0) STPIOERR(ierr, iexp);
}

void NXTHSTRY(int iexp, int iout, int& nhstry) {
  std::string key(12, ' '), value;
  std::string last(80, ' ');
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
