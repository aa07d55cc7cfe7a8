// Copying, moving and deleting files; creating and removing directories.
#include <dirent.h>
#include <fcntl.h>
#include <os2layer.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>

#include "attrtime.h"
#include "config.h"
#include "eas.h"
#include "find.h"
#include "guarded.h"
#include "handles.h"
#include "sharelocks.h"

namespace os2dos {

namespace {

// Must be evaluated straight after the failing call. In a return statement that holds even with a
// UniqueFd in scope, since the value is computed before the destructors call close.
APIRET Errno() { return os2layer::ApiRetFromErrno(errno); }

// Owns one descriptor and closes it at scope end; -1 means empty. Copying is barred because two
// owners would close the same number twice. Assigning to fd directly closes nothing, so do it only
// while the object is empty.
struct UniqueFd {
  int fd = -1;
  UniqueFd() = default;
  explicit UniqueFd(int f) : fd(f) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() {
    if (fd >= 0) close(fd);
  }
};

// The owner's write bit stands for the read-only attribute. Symbolic links are exempt, as their
// own mode bits say nothing about write permission.
bool ReadOnly(const struct stat& st) { return !S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR); }

// Gives "/a" for "/a/b", and "/" both for "/a" and for a name without a slash.
std::string ParentOf(const std::string& host) {
  size_t slash = host.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : host.substr(0, slash);
}

// True when an open of this process or of another layer process holds the
// file (st describes it; fd, when >= 0, is a descriptor on it).
bool OpenSomewhere(const struct stat& st, int fd) {
  // Handles are matched by device and inode rather than by path, so a file opened through another
  // hard link counts as well.
  bool open = false;
  ForEachOpen([&](const OpenFile& f) {
    if (f.fd >= 0 && f.dev == st.st_dev && f.ino == st.st_ino) open = true;
  });
  return open || OpenedElsewhere(fd);
}

// Opens a copy source for reading with deny-write sharing, as OS/2 does: a
// file open for writing elsewhere is refused with 32.
APIRET OpenCopySource(const std::string& host, UniqueFd& fd, struct stat& st) {
  fd.fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd.fd < 0) return Errno();
  // Taken from the descriptor, so everything decided from st later concerns the file really
  // opened, even if the name is reused meanwhile.
  if (fstat(fd.fd, &st) != 0) return Errno();
  bool conflict = false;
  ForEachOpen([&](const OpenFile& f) {
    if (f.fd >= 0 && f.dev == st.st_dev && f.ino == st.st_ino &&
        !SharesCompatible(OPEN_ACCESS_READONLY, OPEN_SHARE_DENYWRITE, f.access, f.share))
      conflict = true;
  });
  if (conflict || ShareConflictElsewhere(fd.fd, OPEN_ACCESS_READONLY, OPEN_SHARE_DENYWRITE))
    return ERROR_SHARING_VIOLATION;
  return NO_ERROR;
}

// Both descriptors are used at their current offsets, which the copying advances. A second call
// with the same output therefore appends, which is how CopyOneFile joins two files, and the plain
// loop picks up wherever copy_file_range stopped.
APIRET CopyData(int from, int to) {
  // copy_file_range shares blocks where the file system can; plain reads and
  // writes everywhere else.
  for (;;) {
    ssize_t n = copy_file_range(from, nullptr, to, nullptr, size_t{1} << 30, 0);
    if (n == 0) return NO_ERROR;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
        errno == EBADF)
      break;
    return Errno();
  }
  char buf[64 * 1024];
  for (;;) {
    ssize_t n = read(from, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Errno();
    if (n == 0) return NO_ERROR;
    // A write may take only part of the buffer: of 65536 bytes with 40000 written, the next round
    // sends the remaining 25536 from buf + 40000.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(to, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      // A write of zero bytes sets no errno, so it gets a code of its own.
      if (w <= 0) return w < 0 ? Errno() : ERROR_DISK_FULL;
      done += w;
    }
  }
}

// A name in the target's directory for the copy in the making; it begins
// with a full stop, so listings show it as hidden should it ever be left.
std::string TemporaryNameBeside(const std::string& target) {
  // The process id separates processes and the counter separates copies within one, threads
  // included. The first copy of process 1234 to /data/a.txt uses /data/.dvxcopy-1234-0.tmp. It has
  // to lie beside the target because a rename cannot cross file systems.
  static std::atomic<unsigned> counter{0};
  char tail[64];
  snprintf(tail, sizeof tail, "/.dvxcopy-%d-%u.tmp", static_cast<int>(getpid()),
           counter.fetch_add(1));
  return ParentOf(target) + tail;
}

APIRET CopyOneFile(const std::string& source, const std::string& target, ULONG option);

// The target is written under a temporary name and renamed into place only
// when complete, so a failed copy never replaces a good target.
APIRET CopyOneFile(const std::string& source, const std::string& target, ULONG option) {
  UniqueFd src;
  struct stat srcSt;
  if (APIRET rc = OpenCopySource(source, src, srcSt)) return rc;
  if (S_ISDIR(srcSt.st_mode)) return ERROR_ACCESS_DENIED;

  const bool replace = option & DCPY_EXISTING;
  const bool append = option & DCPY_APPEND;
  struct stat tgtSt;
  // Any stat failure counts as absent, a dangling link included; the no-replace rename at the end
  // catches a name that is taken after all.
  bool exists = stat(target.c_str(), &tgtSt) == 0;
  if (exists) {
    if (S_ISDIR(tgtSt.st_mode)) return ERROR_ACCESS_DENIED;
    if (!replace && !append) return ERROR_ACCESS_DENIED;
    if (ReadOnly(tgtSt)) return ERROR_ACCESS_DENIED;
    // Copying a file onto itself changes nothing, except with append: old contents and source are
    // then read through separate descriptors, and 100 bytes become 200.
    if (tgtSt.st_dev == srcSt.st_dev && tgtSt.st_ino == srcSt.st_ino && !append) return NO_ERROR;
    // The probe only serves the sharing check; O_NONBLOCK keeps it from waiting on a FIFO.
    UniqueFd probe(open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (OpenSomewhere(tgtSt, probe.fd)) return ERROR_SHARING_VIOLATION;
  }

  std::string temp = TemporaryNameBeside(target);
  // O_EXCL refuses a name already in use, and mode 0600 keeps other users out of the unfinished
  // copy until the final mode is set below.
  UniqueFd out(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (out.fd < 0) return Errno();
  // Every failure from here on must go through this, or the temporary file stays behind. The code
  // is passed by value, so the errno of unlink cannot alter it.
  auto fail = [&](APIRET rc) {
    unlink(temp.c_str());
    return rc;
  };

  APIRET rc = NO_ERROR;
  const struct stat* model = &srcSt;  // whose attributes, EAs and mode the result takes
  UniqueFd old;
  // Append wins when both options are given, and on a missing target it is an ordinary copy. The
  // old contents go in first, the source follows.
  if (append && exists) {
    old.fd = open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (old.fd < 0) return fail(Errno());
    if ((rc = CopyData(old.fd, out.fd))) return fail(rc);
    model = &tgtSt;
  }
  if ((rc = CopyData(src.fd, out.fd))) return fail(rc);

  bool eaMissed = false;
  if ((rc = CopyAllXattrs(old.fd >= 0 ? old.fd : src.fd, out.fd, eaMissed))) return fail(rc);
  if (eaMissed && (option & DCPY_FAILEAS)) return fail(ERROR_EAS_NOT_SUPPORTED);
  MarkArchived(out.fd, temp);
  // Set after the data, since each write moves the modification time. An appended file keeps the
  // fresh time instead. A host that refuses the times does not fail the copy.
  if (old.fd < 0) {
    struct timespec times[2] = {srcSt.st_atim, srcSt.st_mtim};
    futimens(out.fd, times);
  }
  if (fchmod(out.fd, model->st_mode & 07777) != 0) return fail(Errno());

  // An existing target has passed the checks above and may be replaced in one step; a target
  // believed absent must not overwrite a file that appeared meanwhile.
  int renamed = exists
                    ? rename(temp.c_str(), target.c_str())
                    : renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
  if (renamed != 0) {
    int err = errno;
    if (!exists && err == EINVAL) {  // no RENAME_NOREPLACE on this file system
      // link also fails with EEXIST on a taken name, so the no-replace promise holds; removing the
      // temporary name then leaves the file under its target name alone.
      renamed = link(temp.c_str(), target.c_str());
      err = errno;
      if (renamed == 0) unlink(temp.c_str());
    }
    if (renamed != 0)
      return fail(err == EEXIST ? ERROR_ACCESS_DENIED : os2layer::ApiRetFromErrno(err));
  }
  return NO_ERROR;
}

// A directory copies with everything below it; existing target files follow
// the same rules as a single copy.
APIRET CopyTree(const std::string& source, const std::string& target, ULONG option) {
  struct stat srcSt;
  // Read before the directory is listed, because listing may itself change the access time that is
  // copied at the end.
  if (stat(source.c_str(), &srcSt) != 0) return Errno();
  struct stat tgtSt;
  // An existing target directory is merged into, not refused.
  if (stat(target.c_str(), &tgtSt) == 0) {
    if (!S_ISDIR(tgtSt.st_mode)) return ERROR_ACCESS_DENIED;
  } else if (mkdir(target.c_str(), 0777) != 0) {
    return Errno();
  }
  DIR* dir = opendir(source.c_str());
  if (dir == nullptr) return Errno();
  APIRET rc = NO_ERROR;
  while (dirent* d = readdir(dir)) {
    std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    std::string from = source + "/" + name, to = target + "/" + name;
    struct stat st;
    if (stat(from.c_str(), &st) != 0) continue;  // dangling link
    if (S_ISDIR(st.st_mode)) {
      struct stat own;
      // Links to directories are skipped, while links to files are copied as the contents they
      // point to.
      if (lstat(from.c_str(), &own) != 0 || S_ISLNK(own.st_mode)) continue;  // no loops
      rc = CopyTree(from, to, option);
    } else {
      rc = CopyOneFile(from, to, option);
    }
    // The first failure ends the whole tree; entries copied until then remain.
    if (rc != NO_ERROR) break;
  }
  closedir(dir);
  if (rc != NO_ERROR) return rc;
  // The directory's own times and mode come last: creating entries would change its modification
  // time, and a read-only mode set earlier could block creating them.
  UniqueFd src(open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  UniqueFd dst(open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (src.fd >= 0 && dst.fd >= 0) {
    bool missed;
    CopyAllXattrs(src.fd, dst.fd, missed);
    struct timespec times[2] = {srcSt.st_atim, srcSt.st_mtim};
    futimens(dst.fd, times);
    fchmod(dst.fd, srcSt.st_mode & 07777);
  }
  return NO_ERROR;
}

APIRET RemoveFile(PCSZ path) {
  if (path == nullptr) return ERROR_INVALID_PARAMETER;
  std::string host;
  if (APIRET rc = os2layer::HostPathFromOs2(path, os2layer::Lookup::Existing, host)) return rc;
  struct stat st;
  // lstat looks at the entry itself, so deleting a symbolic link removes the link and neither
  // tests nor touches what it points to.
  if (lstat(host.c_str(), &st) != 0) return Errno();
  if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
  if (ReadOnly(st)) return ERROR_ACCESS_DENIED;
  if (S_ISREG(st.st_mode)) {
    UniqueFd probe(open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (OpenSomewhere(st, probe.fd)) return ERROR_SHARING_VIOLATION;
  }
  if (unlink(host.c_str()) != 0) return Errno();
  NoteNamespaceChange();
  return NO_ERROR;
}

// Checks the layer's current directory of every drive by name, then the host process's own by
// device and inode, which also matches a different spelling of the path.
bool IsCurrentDirectory(const std::string& os2Abs, const std::string& host) {
  {
    // The inner block drops the lock before the stat calls, which may be slow.
    std::lock_guard guard(StateMutex());
    for (const auto& [letter, dir] : State().currentDirs) {
      if (dir.empty()) continue;
      // Drive C with WORK stored is compared as C:\WORK.
      std::string current = std::string(1, letter) + ":\\" + dir;
      if (os2layer::EqualCaseBlind(current, os2Abs)) return true;
    }
  }
  struct stat a, b;
  return stat(".", &a) == 0 && stat(host.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

}  // namespace

}  // namespace os2dos

using namespace os2dos;

extern "C" {

APIRET DosCopy(PCSZ pszSource, PCSZ pszTarget, ULONG ulOption) {
  return Guarded([&]() -> APIRET {
    if (pszSource == nullptr || pszTarget == nullptr) return ERROR_INVALID_PARAMETER;
    if (ulOption & ~static_cast<ULONG>(DCPY_EXISTING | DCPY_APPEND | DCPY_FAILEAS))
      return ERROR_INVALID_PARAMETER;
    std::string source, target;
    APIRET rc = os2layer::HostPathFromOs2(pszSource, os2layer::Lookup::Existing, source);
    if (rc != NO_ERROR) return rc;
    // Only the parent has to exist, as the target may be a new name.
    rc = os2layer::HostPathFromOs2(pszTarget, os2layer::Lookup::Parent, target);
    if (rc != NO_ERROR) return rc;
    struct stat st;
    if (stat(source.c_str(), &st) != 0) return ERROR_FILE_NOT_FOUND;  // a dangling link
    // The prefix test includes the slash: for source /d/a, target /d/a/b is refused but /d/ab is
    // allowed.
    if (S_ISDIR(st.st_mode)) {
      // A tree copied into itself would never end.
      if (target == source || target.compare(0, source.size() + 1, source + "/") == 0)
        return ERROR_ACCESS_DENIED;
      rc = CopyTree(source, target, ulOption);
    } else {
      rc = CopyOneFile(source, target, ulOption);
    }
    // Called after a failure too, since a tree that stopped halfway may already have created
    // entries.
    NoteNamespaceChange();
    return rc;
  });
}

APIRET DosMove(PCSZ pszOld, PCSZ pszNew) {
  return Guarded([&]() -> APIRET {
    if (pszOld == nullptr || pszNew == nullptr) return ERROR_INVALID_PARAMETER;
    std::string oldAbs, newAbs;
    if (APIRET rc = os2layer::AbsoluteOs2Path(pszOld, oldAbs)) return rc;
    if (APIRET rc = os2layer::AbsoluteOs2Path(pszNew, newAbs)) return rc;
    if (oldAbs[0] != newAbs[0]) return ERROR_NOT_SAME_DEVICE;
    std::string from, to;
    if (APIRET rc = os2layer::HostPathFromOs2(oldAbs, os2layer::Lookup::Existing, from)) return rc;
    if (APIRET rc = os2layer::HostPathFromOs2(newAbs, os2layer::Lookup::Parent, to)) return rc;
    if (oldAbs.size() <= 3 || newAbs.size() <= 3) return ERROR_ACCESS_DENIED;  // a drive root

    struct stat a, b;
    if (lstat(from.c_str(), &a) != 0) return Errno();
    // Renaming readme.txt to README.TXT lands here: the case-blind lookup resolves the new name to
    // the old entry, which the no-replace rename below would refuse as existing.
    if (lstat(to.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
      // The new name finds the entry itself (names differ in case only):
      // rename to the name exactly as given.
      std::string given = newAbs.substr(newAbs.find_last_of('\\') + 1);
      to = ParentOf(to) + "/" + given;
      if (to == from) return NO_ERROR;
      if (rename(from.c_str(), to.c_str()) != 0) return Errno();
      NoteNamespaceChange();
      return NO_ERROR;
    }
    int r = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    // The plain rename would replace an existing target, hence the check that none is there. A
    // directory moved into itself fails again with EINVAL and ends as access denied.
    if (r != 0 && errno == EINVAL && lstat(to.c_str(), &b) != 0) {
      // The file system has no RENAME_NOREPLACE (or the move is into itself).
      r = rename(from.c_str(), to.c_str());
    }
    if (r != 0) {
      if (errno == EEXIST || errno == EINVAL || errno == ENOTEMPTY) return ERROR_ACCESS_DENIED;
      return Errno();
    }
    NoteNamespaceChange();
    return NO_ERROR;
  });
}

APIRET DosDelete(PCSZ pszFile) {
  return Guarded([&] { return RemoveFile(pszFile); });
}

// The host keeps no recovery copies, so a forced delete is a plain delete.
APIRET DosForceDelete(PCSZ pszFile) {
  return Guarded([&] { return RemoveFile(pszFile); });
}

APIRET DosCreateDir(PCSZ pszDirName, PEAOP2 peaop2) {
  return Guarded([&]() -> APIRET {
    if (pszDirName == nullptr) return ERROR_INVALID_PARAMETER;
    if (LastComponentHasWildcards(pszDirName)) return ERROR_INVALID_NAME;
    std::string host;
    if (APIRET rc = os2layer::HostPathFromOs2(pszDirName, os2layer::Lookup::Parent, host))
      return rc;
    if (mkdir(host.c_str(), 0777) != 0) {
      // OS/2 answers 5 for a name that exists (file or directory).
      return errno == EEXIST ? ERROR_ACCESS_DENIED : Errno();
    }
    NoteNamespaceChange();
    if (peaop2 != nullptr && peaop2->fpFEA2List != nullptr) {
      // The EAs need an existing directory, so they follow mkdir; the -1 makes the target one
      // addressed by path.
      APIRET rc = WriteFea2List(EaTarget{-1, host}, peaop2->fpFEA2List, &peaop2->oError);
      if (rc != NO_ERROR) {
        // Takes the new directory away again, so a call that fails on its EAs leaves nothing
        // behind.
        rmdir(host.c_str());
        return rc;
      }
    }
    return NO_ERROR;
  });
}

APIRET DosDeleteDir(PCSZ pszDir) {
  return Guarded([&]() -> APIRET {
    if (pszDir == nullptr) return ERROR_INVALID_PARAMETER;
    std::string abs, host;
    if (APIRET rc = os2layer::AbsoluteOs2Path(pszDir, abs)) return rc;
    if (APIRET rc = os2layer::HostPathFromOs2(abs, os2layer::Lookup::Existing, host)) return rc;
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) return Errno();
    // Since lstat does not follow links, a symbolic link to a directory is refused here as well.
    if (!S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
    if (abs.size() <= 3) return ERROR_ACCESS_DENIED;  // a drive's root stays
    if (ReadOnly(st)) return ERROR_ACCESS_DENIED;
    // The host would remove an empty directory even while it is a current one, so this has to be
    // tested before rmdir.
    if (IsCurrentDirectory(abs, host)) return ERROR_CURRENT_DIRECTORY;
    if (rmdir(host.c_str()) != 0)
      return errno == ENOTEMPTY || errno == EEXIST ? ERROR_ACCESS_DENIED : Errno();
    NoteNamespaceChange();
    return NO_ERROR;
  });
}

}  // extern "C"
