// Opening, reading, writing and closing files by handle.
#include <fcntl.h>
#include <os2layer.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <string>

#include "attrtime.h"
#include "devices.h"
#include "eas.h"
#include "find.h"
#include "guarded.h"
#include "handles.h"
#include "sharelocks.h"

namespace os2dos {

namespace {

constexpr ULONG kActionIfExistsMask = 0x000F;
constexpr ULONG kActionIfNewMask = 0x00F0;
constexpr ULONG kAccessMask = 0x0007;
constexpr ULONG kShareMask = 0x0070;
constexpr ULONG kAttributesOnCreate = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;

APIRET Errno() { return os2layer::ApiRetFromErrno(errno); }

bool OwnerCannotWrite(const struct stat& st) { return !(st.st_mode & S_IWUSR); }

// Attributes, initial size and EAs of a file the open created or replaced.
APIRET SetUpNewFile(OpenFile& f, LONGLONG cbFile, ULONG attr, PEAOP2 eaop) {
  std::string_view name = BaseName(f.host);
  ULONG stored = (attr & kStoredAttributeBits) | FILE_ARCHIVED;
  if (!name.empty() && name[0] == '.') stored &= ~static_cast<ULONG>(FILE_HIDDEN);
  if (APIRET rc = WriteStoredAttributes(f.fd, f.host, stored)) return rc;
  f.archived = true;
  if (eaop != nullptr && eaop->fpFEA2List != nullptr) {
    if (APIRET rc = WriteFea2List(EaTarget{f.fd, f.host}, eaop->fpFEA2List, &eaop->oError))
      return rc;
  }
  if (cbFile > 0) {
    int rc = f.CanWrite() ? ftruncate(f.fd, cbFile) : truncate(f.host.c_str(), cbFile);
    if (rc != 0) return Errno();
  }
  if (attr & FILE_READONLY) {
    struct stat st;
    if (fstat(f.fd, &st) == 0) fchmod(f.fd, st.st_mode & 07555);
  }
  return NO_ERROR;
}

APIRET OpenFileByName(PCSZ name, PHFILE phf, PULONG pulAction, LONGLONG cbFile, ULONG attr,
                      ULONG flags, ULONG mode, PEAOP2 eaop) {
  if (name == nullptr || phf == nullptr || pulAction == nullptr) return ERROR_INVALID_PARAMETER;

  DeviceOpen device;
  if (APIRET rc = OpenDevice(name, mode, device)) return rc;
  if (device.kind != DeviceOpen::None) {
    auto f = std::make_shared<OpenFile>();
    f->device = device;
    f->access = mode & kAccessMask;
    f->share = mode & kShareMask;
    HFILE h;
    if (APIRET rc = AddHandle(std::move(f), nullptr, h)) return rc;
    *phf = h;
    *pulAction = FILE_EXISTED;
    return NO_ERROR;
  }

  ULONG access = mode & kAccessMask;
  if (access > OPEN_ACCESS_READWRITE) return ERROR_INVALID_ACCESS;
  ULONG share = mode & kShareMask;
  // Compatibility mode (no share bits) is taken as deny-none.
  if (share == 0) share = OPEN_SHARE_DENYNONE;
  if (share > OPEN_SHARE_DENYNONE) return ERROR_INVALID_PARAMETER;
  ULONG ifExists = flags & kActionIfExistsMask;
  ULONG ifNew = flags & kActionIfNewMask;
  if (ifExists > OPEN_ACTION_REPLACE_IF_EXISTS ||
      (ifNew != 0 && ifNew != OPEN_ACTION_CREATE_IF_NEW) || (ifExists == 0 && ifNew == 0))
    return ERROR_INVALID_PARAMETER;
  if (cbFile < 0) return ERROR_INVALID_PARAMETER;
  attr &= kAttributesOnCreate;  // a directory bit or stray bits mean nothing for a file

  auto f = std::make_shared<OpenFile>();
  bool create = ifNew == OPEN_ACTION_CREATE_IF_NEW;
  f->access = access;
  f->share = share;
  f->noInherit = (mode & OPEN_FLAGS_NOINHERIT) != 0;
  // A plain read of an existing file needs no look before the open: the open
  // itself finds the file in the case given (or answers what is missing),
  // and the fstat below tells a directory.
  const bool readExisting = !create && ifExists == OPEN_ACTION_OPEN_IF_EXISTS && !f->CanWrite();
  APIRET rc =
      readExisting
          ? os2layer::ExactHostPathFromOs2(name, f->host)
          : os2layer::HostPathFromOs2(
                name, create ? os2layer::Lookup::Parent : os2layer::Lookup::Existing, f->host);
  if (rc != NO_ERROR) return rc;

  // Host descriptors are never inherited: a child started through the layer
  // is a host process that cannot reach this process's handle table.
  // O_NONBLOCK keeps the open of a FIFO from waiting for its other end; it
  // is cleared again right after the open.
  int oflags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  oflags |= access == OPEN_ACCESS_READONLY    ? O_RDONLY
            : access == OPEN_ACCESS_WRITEONLY ? O_WRONLY
                                              : O_RDWR;
  if (mode & OPEN_FLAGS_WRITE_THROUGH) oflags |= O_DSYNC;

  ULONG action = FILE_EXISTED;
  if (readExisting) {
    f->fd = open(f->host.c_str(), oflags);
    if (f->fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
      // Not there in the case given: the case-blind lookup names the file
      // or says which component is missing.
      rc = os2layer::HostPathFromOs2(name, os2layer::Lookup::Existing, f->host);
      if (rc != NO_ERROR) return rc;
      f->fd = open(f->host.c_str(), oflags);
    }
    if (f->fd < 0) return Errno();
  }
  for (int attempt = 0; !readExisting; ++attempt) {
    struct stat st;
    bool exists = stat(f->host.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return Errno();
    if (exists) {
      if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
      if (ifExists == OPEN_ACTION_FAIL_IF_EXISTS) return ERROR_OPEN_FAILED;
      bool replace = ifExists == OPEN_ACTION_REPLACE_IF_EXISTS;
      // The owner's write bit is the read-only attribute; a privileged host
      // user could write anyway, the layer refuses as OS/2 does.
      if ((f->CanWrite() || replace) && OwnerCannotWrite(st)) return ERROR_ACCESS_DENIED;
      f->fd = open(f->host.c_str(), oflags);
      if (f->fd < 0) {
        if (errno == ENOENT && attempt < 3) continue;  // removed meanwhile
        return Errno();
      }
      action = replace ? FILE_TRUNCATED : FILE_EXISTED;
    } else {
      if (!create) return ERROR_FILE_NOT_FOUND;
      // '?' and '*' are taken as they stand: a host file name may hold them,
      // and a copy of a found file must be able to carry its name.
      f->fd = open(f->host.c_str(), oflags | O_CREAT | O_EXCL, 0666);
      if (f->fd < 0) {
        if (errno == EEXIST && attempt < 3) continue;  // created meanwhile
        return Errno();
      }
      action = FILE_CREATED;
      NoteNamespaceChange();
    }
    break;
  }

  struct stat st;
  if (fstat(f->fd, &st) != 0) return Errno();
  if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
  // O_NONBLOCK means nothing to a regular file; anything else gets its
  // blocking reads and writes back.
  if (!S_ISREG(st.st_mode)) fcntl(f->fd, F_SETFL, fcntl(f->fd, F_GETFL) & ~O_NONBLOCK);
  f->dev = st.st_dev;
  f->ino = st.st_ino;
  f->mode = st.st_mode;
  f->size = st.st_size;
  f->lockFd = f->CanRead() ? f->fd : open(f->host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  TakeShareMarkers(f->lockFd, access, share);
  auto undoCreate = [&] {
    if (action == FILE_CREATED) unlink(f->host.c_str());
  };
  if (ShareConflictElsewhere(f->lockFd, access, share)) {
    undoCreate();
    return ERROR_SHARING_VIOLATION;
  }

  OpenFile* self = f.get();
  HFILE h;
  rc = AddHandle(
      f,
      [self](const OpenFile& other) -> APIRET {
        if (other.fd < 0 || other.dev != self->dev || other.ino != self->ino || other.ino == 0)
          return NO_ERROR;
        return SharesCompatible(self->access, self->share, other.access, other.share)
                   ? NO_ERROR
                   : ERROR_SHARING_VIOLATION;
      },
      h);
  if (rc != NO_ERROR) {
    undoCreate();
    return rc;
  }
  // Truncation and set-up come after the share checks: an open that is
  // refused leaves the file as it was.
  if (action != FILE_EXISTED) {
    APIRET r = NO_ERROR;
    if (action == FILE_TRUNCATED) {
      int t = f->CanWrite() ? ftruncate(f->fd, 0) : truncate(f->host.c_str(), 0);
      if (t != 0) r = Errno();
    }
    if (r == NO_ERROR) r = SetUpNewFile(*f, cbFile, attr, eaop);
    if (r != NO_ERROR) {
      RemoveHandle(h);
      undoCreate();
      return r;
    }
  }
  *phf = h;
  *pulAction = action;
  return NO_ERROR;
}

APIRET Seek(HFILE hf, LONGLONG distance, ULONG method, LONGLONG limit, LONGLONG& position) {
  auto f = LookupHandle(hf);
  if (!f) return ERROR_INVALID_HANDLE;
  if (f->fd < 0) return ERROR_INVALID_FUNCTION;
  int whence;
  switch (method) {
    case FILE_BEGIN:
      whence = SEEK_SET;
      break;
    case FILE_CURRENT:
      whence = SEEK_CUR;
      break;
    case FILE_END:
      whence = SEEK_END;
      break;
    default:
      return ERROR_INVALID_FUNCTION;
  }
  off_t base = 0;
  if (whence == SEEK_CUR) {
    base = lseek(f->fd, 0, SEEK_CUR);
  } else if (whence == SEEK_END) {
    struct stat st;
    base = fstat(f->fd, &st) == 0 ? st.st_size : -1;
  }
  if (base < 0) return os2layer::ApiRetFromErrno(errno);
  if ((distance > 0 && base > INT64_MAX - distance)) return ERROR_INVALID_PARAMETER;
  LONGLONG target = base + distance;
  if (target < 0) return ERROR_NEGATIVE_SEEK;
  if (target > limit) return ERROR_INVALID_PARAMETER;
  if (lseek(f->fd, target, SEEK_SET) < 0) return os2layer::ApiRetFromErrno(errno);
  position = target;
  return NO_ERROR;
}

APIRET SetSize(HFILE hf, LONGLONG size) {
  auto f = LookupHandle(hf);
  if (!f) return ERROR_INVALID_HANDLE;
  if (f->fd < 0) return ERROR_INVALID_FUNCTION;
  if (size < 0) return ERROR_INVALID_PARAMETER;
  if (!f->CanWrite()) return ERROR_ACCESS_DENIED;
  if (ftruncate(f->fd, size) != 0) return os2layer::ApiRetFromErrno(errno);
  if (!f->archived) {
    MarkArchived(f->fd, f->host);
    f->archived = true;
  }
  return NO_ERROR;
}

}  // namespace

}  // namespace os2dos

using namespace os2dos;

extern "C" {

APIRET DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
               ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2) {
  return Guarded([&] {
    return OpenFileByName(pszFileName, phf, pulAction, cbFile, ulAttribute, fsOpenFlags, fsOpenMode,
                          peaop2);
  });
}

APIRET DosOpenL(PCSZ pszFileName, PHFILE phf, PULONG pulAction, LONGLONG cbFile, ULONG ulAttribute,
                ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2) {
  return Guarded([&] {
    return OpenFileByName(pszFileName, phf, pulAction, cbFile, ulAttribute, fsOpenFlags, fsOpenMode,
                          peaop2);
  });
}

APIRET DosClose(HFILE hFile) {
  return Guarded([&]() -> APIRET { return RemoveHandle(hFile) ? NO_ERROR : ERROR_INVALID_HANDLE; });
}

APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual) {
  return Guarded([&]() -> APIRET {
    if (pcbActual == nullptr || (pBuffer == nullptr && cbRead != 0)) return ERROR_INVALID_PARAMETER;
    *pcbActual = 0;
    auto f = LookupHandle(hFile);
    if (!f) return ERROR_INVALID_HANDLE;
    if (f->fd < 0) return ERROR_INVALID_FUNCTION;
    if (!f->CanRead()) return ERROR_ACCESS_DENIED;
    char* at = static_cast<char*>(pBuffer);
    ULONG done = 0;
    while (done < cbRead) {
      ssize_t n = read(f->fd, at + done, cbRead - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        *pcbActual = done;
        return done > 0 ? NO_ERROR : os2layer::ApiRetFromErrno(errno);
      }
      if (n == 0) break;
      done += static_cast<ULONG>(n);
      // Pipes and terminals deliver what they have; only files are filled.
      if (f->ownsFd == false) break;
    }
    *pcbActual = done;
    return NO_ERROR;
  });
}

APIRET DosWrite(HFILE hFile, PCVOID pBuffer, ULONG cbWrite, PULONG pcbActual) {
  return Guarded([&]() -> APIRET {
    if (pcbActual == nullptr || (pBuffer == nullptr && cbWrite != 0))
      return ERROR_INVALID_PARAMETER;
    *pcbActual = 0;
    auto f = LookupHandle(hFile);
    if (!f) return ERROR_INVALID_HANDLE;
    if (f->fd < 0) return ERROR_INVALID_FUNCTION;
    if (!f->CanWrite()) return ERROR_ACCESS_DENIED;
    const char* at = static_cast<const char*>(pBuffer);
    ULONG done = 0;
    APIRET rc = NO_ERROR;
    while (done < cbWrite) {
      ssize_t n = write(f->fd, at + done, cbWrite - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        rc = n < 0 ? os2layer::ApiRetFromErrno(errno) : ERROR_DISK_FULL;
        break;
      }
      done += static_cast<ULONG>(n);
    }
    *pcbActual = done;
    if (done > 0 && !f->archived && f->ownsFd) {
      MarkArchived(f->fd, f->host);
      f->archived = true;
    }
    // A short write of a full disk is reported as written bytes, like OS/2.
    return done > 0 ? NO_ERROR : rc;
  });
}

APIRET DosSetFilePtr(HFILE hFile, LONG ib, ULONG method, PULONG ibActual) {
  return Guarded([&]() -> APIRET {
    LONGLONG pos = 0;
    // The 32-bit call reaches the first 2 GiB only.
    APIRET rc = Seek(hFile, ib, method, 0x7FFFFFFF, pos);
    if (rc == NO_ERROR && ibActual) *ibActual = static_cast<ULONG>(pos);
    return rc;
  });
}

APIRET DosSetFilePtrL(HFILE hFile, LONGLONG ib, ULONG method, PLONGLONG ibActual) {
  return Guarded([&]() -> APIRET {
    LONGLONG pos = 0;
    APIRET rc = Seek(hFile, ib, method, INT64_MAX, pos);
    if (rc == NO_ERROR && ibActual) *ibActual = pos;
    return rc;
  });
}

APIRET DosSetFileSize(HFILE hFile, ULONG cbSize) {
  return Guarded([&] { return SetSize(hFile, cbSize); });
}

APIRET DosSetFileSizeL(HFILE hFile, LONGLONG cbSize) {
  return Guarded([&] { return SetSize(hFile, cbSize); });
}

APIRET DosQueryHType(HFILE hFile, PULONG pType, PULONG pAttr) {
  return Guarded([&]() -> APIRET {
    if (pType == nullptr || pAttr == nullptr) return ERROR_INVALID_PARAMETER;
    auto f = LookupHandle(hFile);
    if (!f) return ERROR_INVALID_HANDLE;
    *pAttr = 0;
    if (f->fd < 0) {  // the layer's own devices (NUL, CD-ROM, ...)
      *pType = HANDTYPE_DEVICE;
      return NO_ERROR;
    }
    // A regular file opened here needs no second look: the text search asks
    // this for every file it reads.
    if (S_ISREG(f->mode)) {
      *pType = HANDTYPE_FILE;
      return NO_ERROR;
    }
    struct stat st;
    if (fstat(f->fd, &st) != 0) return Errno();
    *pType = S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ? HANDTYPE_PIPE
             : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? HANDTYPE_DEVICE
                                                          : HANDTYPE_FILE;
    if (S_ISCHR(st.st_mode)) {
      if (isatty(f->fd)) *pAttr |= HANDATTR_CONSOLE;
      if (major(st.st_rdev) == 1 && minor(st.st_rdev) == 3) *pAttr |= HANDATTR_NUL;
    }
    return NO_ERROR;
  });
}

APIRET DosQueryOpenSize(HFILE hFile, PLONGLONG pcbFile) {
  return Guarded([&]() -> APIRET {
    if (pcbFile == nullptr) return ERROR_INVALID_PARAMETER;
    auto f = LookupHandle(hFile);
    if (!f) return ERROR_INVALID_HANDLE;
    *pcbFile = f->fd >= 0 && S_ISREG(f->mode) ? f->size : 0;
    return NO_ERROR;
  });
}

APIRET DosResetBuffer(HFILE hFile) {
  return Guarded([&]() -> APIRET {
    // 0xFFFF flushes every file of the process.
    if (hFile == 0xFFFF) {
      ForEachOpen([](const OpenFile& f) {
        if (f.fd >= 0 && f.ownsFd) fsync(f.fd);
      });
      return NO_ERROR;
    }
    auto f = LookupHandle(hFile);
    if (!f) return ERROR_INVALID_HANDLE;
    if (f->fd < 0 || !f->ownsFd) return NO_ERROR;
    if (fsync(f->fd) != 0 && errno != EINVAL && errno != EROFS)
      return os2layer::ApiRetFromErrno(errno);
    return NO_ERROR;
  });
}

}  // extern "C"
