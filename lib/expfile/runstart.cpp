// The start of a run on an experiment file: its name, opening with the layout-version check,
// creation on request, the completeness check, and the repair of another record form.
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

const char BEL = '\a';

std::vector<std::string>& run_arguments() {
  static std::vector<std::string> args;
  return args;
}

// Kept between calls of GETEXPNM: the name is found once per run.
std::string known_name;

bool answered_yes(std::string answer) {
  UPSTRG(answer);
  return text_equal(answer, "Y");
}

[[noreturn]] void appeared(const std::string& file) {
  unit_write(6, "(3A)", " *** ERROR - ", file, " has appeared since the question was asked; it is left as it is ***");
  stop_error();
}

// A run that will write refuses a file that it may not write, before anything is changed.
// The permission bits are tested, not only the open: root may write anything.
void refuse_protected(const std::string& file, int iexp) {
  OsFileInfo info;
  if (!unit_file_info(iexp, info)) return;
  if ((info.mode & 0222) == 0) {
    unit_write(6, "(3A)", " *** ERROR - File ", file, " is write-protected (no one may write it); it is left unchanged ***");
    stop_error();
  }
  if (!unit_writable(iexp)) {
    unit_write(6, "(3A)", " *** ERROR - File ", file, " may not be written by you; it is left unchanged ***");
    stop_error();
  }
}

// The records of a new experiment: its version, its end and its title. They are written to a
// file without a name, which takes its name only when it is whole: a run that dies meanwhile
// leaves nothing under the name. Where the file system makes no such files, the file is made
// under its name, with nothing to wait for before it is whole.
void create_experiment(const std::string& target, const std::string& file, const std::string& descr, int& iexp) {
  const auto write_rest = [&] {
    WRITEXP(iexp, "ZZZZZZZZZZZZ", "  Last EXP file record");
    WRITEXP(iexp, "      DESCR ", descr);
  };
  FNDUNIT(iexp);
  if (unit_create_unnamed(iexp, target, KEYED_RECL) == IO_OK) {
    if (int rc = write_new_version(iexp); rc != IO_OK) STPIOERR(rc, iexp);
    write_rest();
    if (int rc = unit_sync(iexp); rc != IO_OK) STPIOERR(rc, iexp);
    HoldInterrupts hold;  // named and noted together, so that an interrupt removes it
    const int err = unit_name_file(iexp);
    if (err == EEXIST) appeared(file);
    if (err == 0) {
      run_created(target, iexp);
      return;
    }
    CLOSEISAM(iexp, "KEEP");
  }
  int ierr = 0;
  OPNEXP("NEW", "KEEP", target, iexp, ierr);
  if (ierr != 0 && os_name_exists(target)) appeared(file);
  if (ierr != 0) STPIOERR(ierr, iexp);
  write_rest();
}

// Upper-cases the file name at the end of a path, up to its first blank; the directories in front
// of it are used as given. Returns the length of the path.
int upcase_file_name(std::string& fname) {
  const std::size_t blank = fname.find(' ');
  const std::size_t len = blank == std::string::npos ? fname.size() : blank;
  const std::size_t slash = len == 0 ? std::string::npos : fname.rfind('/', len - 1);
  const std::size_t from = slash == std::string::npos ? 0 : slash + 1;
  std::string file = fname.substr(from, len - from);
  UPSTRG(file);
  fname.replace(from, len - from, file);
  return static_cast<int>(len);
}

// The layout version of an open experiment file; 0 without a "     VERSION" record.
int file_version(int iexp) {
  std::string value;
  int version = 0;
  if (read_exact(iexp, "     VERSION", value) == 0 && !layout_read("(I5)", value, version)) version = 0;
  return version;
}

}  // namespace

int open_keyed(const std::string& fname, int& iunit) {
  FNDUNIT(iunit);
  // The run's own file is never opened by its name again: another may have been put there.
  if (int fd = -1; run_open(fname, fd)) return unit_open_fd(iunit, fd, fname, KEYED_RECL);
  return unit_open(iunit, fname, FileStatus::Old, Access::Direct, KEYED_RECL);
}

void set_run_arguments(int argc, char** argv) {
  run_arguments().clear();
  for (int i = 1; i < argc; ++i) run_arguments().emplace_back(argv[i]);
}

int create_keyed(const std::string& fname, int& iunit) {
  FNDUNIT(iunit);
  // Exclusive: a file that has appeared under the name since it was found missing is not ours
  // to replace.
  return unit_open(iunit, fname, FileStatus::New, Access::Direct, KEYED_RECL);
}

std::string new_version_value() {
  std::string date(24, ' ');
  PRGDATE(date);
  return layout_write("(I5,5X,A)", IVERS, fit(date, 24));
}

int write_new_version(int iunit) { return write_keyed_status(iunit, "     VERSION", new_version_value()); }

void OPNEXP(std::string_view stat, std::string_view /*disp*/, std::string_view fname, int& iexp, int& ierr) {
  const std::string name = trim_right(fname);
  const bool create = text_equal(stat, "NEW");
  // An experiment that is only read is not read while another run changes it.
  if (text_equal(stat, "READ") && (ierr = run_lock_reading(name)) != 0) return;
  {
    HoldInterrupts hold;  // a file created is a file noted, so that an interrupt removes it
    ierr = create ? create_keyed(name, iexp) : open_keyed(name, iexp);
    // Created exclusively, so the file is this run's own: a run that fails removes it.
    if (ierr == 0 && create) run_created(name, iexp);
  }
  if (ierr != 0) return;
  unit_hold(iexp, "the experiment file");  // as refusals of an output under any of its names say
  if (create) {
    if (int rc = write_new_version(iexp); rc != IO_OK) STPIOERR(rc, iexp);
  }
  const int version = file_version(iexp);
  const int current = IVERS;
  if (version < current) {
    if (text_equal(stat, "READ")) {
      unit_write(6, "(A)", " **** WARNING *****   This is an old EXP file");
      unit_write(6, "(A,I3,A,I3)", "  It is version ", version, " and current files are version ", current);
      unit_write(6, "(A)", "  Use MORLAN to convert it.");
    } else {
      // The run's own backup comes first: the file as it was before any conversion, restored
      // when the run fails. The conversion then writes only the new file, never the backup,
      // which is a second name of the old one.
      REWRTEXP(iexp, "KEEP");
      int iver = version;
      UPGEXP(iexp, iver);
      WRITEXP(iexp, "     VERSION", layout_write("(I5)", current));
    }
  } else if (version > current) {
    unit_write(6, "(4A)", " ******", std::string(1, BEL), "  This file is from a ",
               "later version of VORN than this one.");
    unit_write(6, "(4A)", " ", std::string(1, BEL), " It cannot be processed with", " this version of VORN.");
    stop_error("Program terminated in OPNEXP");
  }
}

void GETEXPNM(std::string_view prgnam, std::string& fname, int& lfn, std::string& dir, int& ldir, int& iasked) {
  if (fname.empty()) fname.assign(255, ' ');
  const auto& args = run_arguments();
  if (!args.empty()) {
    // Only the part before a blank would count, so "abc 2" would edit ABC.EXP: refused.
    const std::string arg = trim_right(args[0]);
    if (arg.empty() || arg.find(' ') != std::string::npos) {
      unit_write(6, "(3A)", " *** ERROR - An experiment name may not be empty or hold a blank: \"", arg, "\" ***");
      stop_error();
    }
    // A longer name would be cut to the field and another experiment edited.
    if (arg.size() > fname.size()) {
      unit_write(6, "(5A)", " *** ERROR - The experiment name given has ", std::to_string(arg.size()),
                 " characters; at most ", std::to_string(fname.size()), " can be used ***");
      stop_error();
    }
    assign(fname, args[0]);
    lfn = upcase_file_name(fname);
    // Only a trailing ".EXP": 'my.export' is MY.EXPORT, and 'run.exp/silicon' a name in run.exp.
    if (lfn >= 4 && fname.compare(static_cast<std::size_t>(lfn) - 4, 4, ".EXP") == 0) lfn -= 4;
    iasked = 0;
  } else if (!known_name.empty()) {
    assign(fname, known_name);
    lfn = static_cast<int>(known_name.size());
    iasked = 1;
  } else {
    do {
      std::fill(fname.begin(), fname.end(), ' ');
      ASKSTR("Enter the experiment name for " + std::string(prgnam), 0, fname);
      lfn = upcase_file_name(fname);
    } while (lfn == 0);
    iasked = 1;
  }
  known_name = fname.substr(0, static_cast<std::size_t>(lfn));
  const std::string cwd = os_current_dir();
  if (dir.empty()) dir.assign(255, ' ');
  assign(dir, cwd);
  ldir = len_trim(dir);
}

void STRTRN(std::string_view prgnam, std::string_view status, std::string_view dev, int& iexp, int& lst,
            int& iterm) {
  iterm = 6;
  const std::string prog = fit(prgnam.substr(0, std::min<std::size_t>(prgnam.size(), 20)), 20);
  const std::string program = trim_right(prog);
  std::string fname, dir;
  int lfn = 0, ldir = 0, iasked = 0;
  GETEXPNM(program, fname, lfn, dir, ldir, iasked);
  const std::string name = fname.substr(0, static_cast<std::size_t>(lfn));
  const std::string file = name + ".EXP";
  const std::string stat = trim_right(status);
  const bool reads_only = stat == "READ" || stat == "NOTNEEDED";

  // Before anything is read: one run at a time on an experiment.
  run_lock(name, file, !reads_only);
  // A link is followed once, at the start: a link pointed elsewhere during the run changes
  // nothing of it.
  const std::string target = experiment_target(file);
  int ierr = 0;
  OPNEXP("READ", "KEEP", target, iexp, ierr);
  bool created = false;
  if (ierr != 0) {
    // A file that exists but cannot be opened is never offered for creation: that would
    // replace it.
    if (stat == "NEW" && !os_file_exists(file)) {
      unit_write(6, "(3A)", " Experiment - ", name, " - was not found in directory");
      unit_write(6, "(2A)", " ", dir.substr(0, static_cast<std::size_t>(ldir)));
      // A typed name keeps its .EXP: the file meant is most likely the one without the second.
      if (iasked != 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".EXP") == 0 && os_file_exists(name))
        unit_write(6, "(5A)", " ", file, " was looked for; ", name, " is found by the answer " + name.substr(0, name.size() - 4));
      std::string answer(255, ' ');
      ASKSTR("Do you wish to create it (Y/<N>)?", 0, answer);
      if (!answered_yes(answer)) stop_error("Run terminated in STRTRN");
      unit_write(6, "(3A)", " The new experiment - ", name, " - has been created.");
      std::string title(66, ' ');
      ASKLIN(" Enter a title for this experiment|", title);
      create_experiment(target, file, "  " + blank_controls(fit(title, 66)), iexp);
      created = true;
    } else if (stat == "NOTNEEDED" || stat == "NEW") {
      unit_write(6, "(3A)", " ERROR - File ", file, " is in error or else not accessible");
      STPIOERR(ierr, iexp);
    } else {
      unit_write(6, "(3A)", " ERROR - File ", file, " does not exist - check your directory");
      STPIOERR(ierr, iexp);
    }
  }

  if (!created) {
    std::string value;
    if (!predates_end_record(file_version(iexp)) && read_exact(iexp, "ZZZZZZZZZZZZ", value) != 0) {
      unit_write(6, "(A)", " *** ERROR - Experiment file is incomplete ***");
      if (program != "MORLAN") stop_error(" Run terminated in STRTRN");
      std::string answer(255, ' ');
      ASKSTR("Do you wish to try reformatting it (Y/<N>)?", 0, answer);
      if (!answered_yes(answer)) stop_error("Run terminated in STRTRN");
      CLOSEISAM(iexp, "KEEP");
      unit_close(iexp);
      RCVEXP(fname, lfn, ierr);
      if (ierr == 0) OPNEXP("READ", "KEEP", file, iexp, ierr);
      if (ierr != 0 || read_exact(iexp, "ZZZZZZZZZZZZ", value) != 0) {
        unit_write(6, "(A)", " *** ERROR - Experiment file is still incomplete ***");
        stop_error(" Run terminated in STRTRN");
      }
    }
    if (program == "TROSKU") {
      int nhst = 0;
      Array1<std::string> htyp(MAXHST, std::string(4, ' '));
      RDHSTTYP(iexp, nhst, htyp);
      bool in_use = false;
      for (int i = 1; i <= nhst; ++i) in_use = in_use || htyp[i][3] == ' ' || htyp[i][3] == 'D';
      if (!in_use) {
        unit_write(6, "(A)", " *** ERROR - No data available for least squares");
        stop_error(" Run terminated in STRTRN");
      }
    }
    if (!reads_only) refuse_protected(file, iexp);
    if (stat == "COPY") {
      REWRTEXP(iexp, "KEEP");
    } else if (!reads_only && !(unit_writable(iexp) && file_version(iexp) == IVERS)) {
      // Reopened for writing, and upgraded when older. A file already open for writing at the
      // current version stays open: reopening it would only build the same index again.
      CLOSEISAM(iexp, "KEEP");
      unit_close(iexp);
      OPNEXP("SHARED", "KEEP", target, iexp, ierr);
      if (ierr != 0) STPIOERR(ierr, iexp);
    }
  }

  if (iasked == 0 && text_equal(dev, "LIST")) {
    FNDUNIT(lst);
    if (unit_open(lst, name + ".LST", FileStatus::Unknown, Access::Append) != IO_OK) lst = iterm;
  } else {
    lst = iterm;
  }
}

void RCVEXP(std::string_view fname, int lfn, int& ierr) {
  const std::string name(fname.substr(0, static_cast<std::size_t>(std::clamp<int>(lfn, 0, static_cast<int>(fname.size())))));
  const std::string exp = name + ".EXP", crp = name + ".CRP";
  // An earlier repair's .CRP is the only copy of the file as it first was: never replaced.
  ierr = RENFIL(exp, crp);
  if (ierr != 0) return;
  unit_write(6, "(A)", "");
  unit_write(6, "(4A)", " File ", exp, " Renamed to ", crp);
  unit_write(6, "(A)", "");
  const bool direct = os_file_size(crp) % KEYED_LINE == 0;
  int icrp = 11, inew = 11;
  if (direct) {
    unit_write(6, "(A)", " File is apparently unix direct access format");
    unit_write(6, "(A)", " conversion to DOS direct access attempted");
    FNDUNIT(icrp);
    ierr = unit_open_input(icrp, crp, Access::Direct, KEYED_LINE);
  } else {
    unit_write(6, "(A)", " File is apparently sequential access format");
    unit_write(6, "(A)", " conversion to DOS direct access attempted");
    FNDUNIT(icrp);
    ierr = unit_open_input(icrp, crp, Access::Sequential);
  }
  if (ierr != 0) return;
  ierr = create_keyed(exp, inew);
  if (ierr != 0) {
    unit_close(icrp);
    return;
  }
  std::string rec;
  for (int n = 1;; ++n) {
    int rc = direct ? unit_read_rec(icrp, n, rec) : unit_read_line(icrp, rec);
    if (rc > 0) STPIOERR(rc, icrp);  // not the end of the file: the copy would lack its records
    if (rc != IO_OK) break;
    if (int w = unit_write_rec(inew, n, fit(rec, KEYED_LINE) + "\r\n"); w != IO_OK) {
      ierr = w;
      break;
    }
  }
  unit_close(icrp);
  unit_close(inew);
  if (ierr == 0) unit_write(6, "(A)", " Conversion complete");
}

}  // namespace vorn
