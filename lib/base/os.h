// Operating-system services: file facts, dates, environment, directory, rename, delete, shell.
// Owns the fault-injection switch for file writes (tests only).
// Never prints: callers report failures in the system's own words.
#pragma once
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// Size of a file in bytes; -1 when it does not exist or cannot be read.
long long os_file_size(const std::string& path);
bool os_file_exists(const std::string& path);
// Modification time of the running program's own file (0 when unknown).
std::time_t os_program_mtime();
struct DateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
  int weekday = 0;  // 0 = Sunday
};
DateTime os_local_time(std::time_t t);
DateTime os_now();
// Environment variable, the name matched without regard to letter case.
std::optional<std::string> os_getenv(std::string_view name);
std::string os_current_dir();
// Rename; with no_replace an existing target is never overwritten (where a file system has
// neither such renames nor hard links, as FAT, the name is looked at just before an ordinary
// rename). Returns 0 or errno.
int os_rename(const std::string& from, const std::string& to, bool no_replace = false);
// Delete a file. Returns 0 or errno.
int os_remove(const std::string& path);
// Run a command line through the shell; returns its exit status.
int os_shell(const std::string& command);
// Directory of the running program's own file, with a trailing '/'.
std::string os_program_dir();

// ---- what keeps an experiment file whole ----
// A name that exists as anything, a dangling symbolic link included.
bool os_name_exists(const std::string& path);
// The file a name stands for: the target of a symbolic link (followed to the end), else the
// name itself. "" for a link that leads nowhere (err, when given, gets the reason: ENOENT for a
// missing file, ELOOP for a loop).
std::string os_link_target(const std::string& path, int* err = nullptr);
// The directory part of path (as os_dir_of), followed to where it leads when a directory on the
// way is a symbolic link; as given otherwise, or when it cannot be followed.
std::string os_followed_dir(const std::string& path);
// What a file is (in OsFileInfo, a symbolic link looked at itself is Missing).
enum class OsFileType { Missing, Regular, Directory, Pipe, Device, Socket };
// Facts of a file; follow false looks at a symbolic link itself.
struct OsFileInfo {
  unsigned long long dev = 0, ino = 0;
  long long size = 0;
  unsigned links = 0, uid = 0, gid = 0;
  int mode = 0;  // permission, setuid, setgid and sticky bits
  bool regular = false;
  OsFileType type = OsFileType::Missing;
  bool same_file(const OsFileInfo& o) const { return dev == o.dev && ino == o.ino; }
};
// False when the name does not exist or cannot be looked at.
bool os_stat(const std::string& path, OsFileInfo& info, bool follow = true);
// Facts of an open file.
bool os_fstat(int fd, OsFileInfo& info);
// A new empty file, created exclusively and open for reading and writing, named stem followed by
// a number: its own inode number, or the one given (a rewrite's new file takes that of the file
// it is to replace, so that the old file, once the names are exchanged, is under its own). It has
// no name before that one, except where the file system cannot make unnamed files. Returns its
// descriptor (path gets the name, also the one that could not be given), or -errno.
int os_create_unique(const std::string& stem, std::string& path, unsigned long long number = 0);
// Gives the open file the group and every mode bit of the file like describes, and its owner
// where this user may (root). Returns 0, or errno when the group or a mode bit could not be given.
int os_take_attributes(int fd, const OsFileInfo& like);
// Gives the open file the permission, setuid, setgid and sticky bits of mode, and checks that it
// has them. Returns 0, or errno (EPERM when the system dropped a bit).
int os_give_mode(int fd, int mode);
// True when a failed link means only that the file system has no hard links.
bool os_no_hard_links(int err);
// Copy the open file fd to a new name, with its group and mode (as os_take_attributes, the mode
// given after the last write), synced and closed. The name is given only to the whole copy and
// never replaces; until then the copy has no name or, where the file system cannot make unnamed
// files, that of os_create_unique (stem), which is checked to hold the copy before the rename. A
// failed copy is removed (only while its name holds it). made, when given, gets the copy's facts
// from its descriptor. Returns 0 or errno (EEXIST when another file took the draft's name).
int os_copy_fd(int fd, const std::string& to, const std::string& stem, OsFileInfo* made = nullptr);
// Puts file MOVING, named FROM, under the name TO in one step, only while TO is the file EXPECTED:
// FROM is looked at first, then the names are exchanged and what came out is checked; another
// file goes back under TO. Where a file system cannot exchange names, TO is looked at just before
// an ordinary rename. A missing TO is made, never replacing. Returns 0 (the file is under TO),
// EEXIST when TO held another file, which is left there (FROM as it was), ENOENT when FROM no
// longer held MOVING (both left as they are), else errno. After an exchange the old file is under
// FROM until it is removed; left gets the reason when that removal failed (0 otherwise).
int os_replace(const std::string& from, const std::string& to, const OsFileInfo& expected, const OsFileInfo& moving,
               int& left);
// Sync the directory that holds path, so a rename in it survives a power loss.
void os_sync_dir(const std::string& path);
// Names in a directory ("." and ".." left out).
std::vector<std::string> os_list_dir(const std::string& dir);
// The directory part of a path with its trailing '/', "" for a bare name.
std::string os_dir_of(const std::string& path);
// The system's reason for an error number ("No space left on device").
std::string os_reason(int err);
// Where scratch files go: TMPDIR, else /tmp, with a trailing '/'.
std::string os_scratch_dir();

// An advisory lock held on a lock file until os_unlock or the end of the process. With
// exclusive false it is shared. A lock that another process holds is never waited for.
struct OsLock {
  int fd = -1;
  std::string path;
  bool exclusive = false;
};
// 0, EWOULDBLOCK when another process holds it, ENOTEMPTY when the name holds what no run's lock
// file is (a file with data, a pipe), which is left as it is, else errno. A lock file that this
// user may not write (another user's) is locked through a read-only open. A lock file made here
// gets the group and permission bits of file like (when given), so that whoever may edit that
// file may open it.
int os_lock(const std::string& path, bool exclusive, OsLock& lock, const std::string& like = "");
// Releases the lock, and removes its file first while it is held alone and still has its name
// (so no one can lock a file that is about to lose its name, and a lock file that another run
// made under the name after this one's was removed stays). Safe in a signal handler.
void os_unlock(OsLock& lock);
// Whether path names the file of a lock held here.
bool os_holds(const std::string& path, const OsLock& lock);
// An existing file opened for reading and writing (for reading only where this user may not
// write it), with an exclusive lock on the file itself, which no removal of a name takes away.
// A link at the end of the path is not followed and a pipe not waited for. Returns a descriptor
// to keep, -EWOULDBLOCK when another process holds the lock, else -errno.
int os_lock_existing(const std::string& path);
// The same lock taken on a file already open on fd (the caller keeps fd). Returns 0 or errno.
int os_lock_fd(int fd);
// Whether a descriptor was opened for writing.
bool os_fd_writable(int fd);
// Closes a descriptor (a lock of os_lock_existing goes with it). Safe in a signal handler.
void os_close(int fd);

// What a name stands for, a symbolic link followed.
OsFileType os_file_type(const std::string& path);
// How messages name a type that is no regular file ("a directory", "a pipe (FIFO)", "a device",
// "a socket"); "" for a regular file or a missing one.
const char* os_type_words(OsFileType type);
// A new empty file with no name yet in directory dir ("" for the current one), open for reading
// and writing, with the permission bits of mode less the umask: nothing is left of it if the
// process ends before os_name_file names it. Returns its descriptor, or -errno (-EOPNOTSUPP,
// -EISDIR or -EINVAL where the file system has no such files).
int os_create_unnamed(const std::string& dir, int mode = 0644);
// A scratch file in dir, open for reading and writing, mode 0600, that no other run or user can
// reach and nothing of which outlives the process: unnamed, or where the file system cannot make
// such files, under a random name removed at once. Returns its descriptor, or -errno.
int os_create_scratch(const std::string& dir);
// Gives the open file fd (one of os_create_unnamed, or one with names, as a hard link) the name
// path; never replaces (EEXIST). Returns 0 or errno.
int os_name_file(int fd, const std::string& path);

}  // namespace vorn
