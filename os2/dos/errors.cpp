// The one table from host errno values to the control program's return codes.
#include <errno.h>
#include <os2layer.h>

namespace os2layer {

// A pure lookup on the value passed in: it does not read errno, so a caller must hand over errno
// before another library call changes it. Only 0 gives NO_ERROR; a value with no case here becomes
// ERROR_GEN_FAILURE, so a failure cannot pass for success.
APIRET ApiRetFromErrno(int err) {
  switch (err) {
    case 0:
      return NO_ERROR;
    // The host also answers ENOENT when a directory in the middle of the path is missing, so this
    // result alone does not tell a missing file from a missing path.
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case EROFS:
      return ERROR_WRITE_PROTECT;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return ERROR_NOT_READY;
    case EIO:
      return ERROR_GEN_FAILURE;
    case EBUSY:
    case ETXTBSY:
      return ERROR_SHARING_VIOLATION;
    case EAGAIN:
      return ERROR_LOCK_VIOLATION;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case ENOTEMPTY:
      return ERROR_ACCESS_DENIED;  // removing a non-empty directory answers 5
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case EINTR:
      return ERROR_INTERRUPT;
    case EPIPE:
      return ERROR_BROKEN_PIPE;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case ELOOP:
      return ERROR_PATH_NOT_FOUND;
    // On Linux ENOTSUP and EOPNOTSUPP are the same number; a separate case for the second would
    // not compile.
    case ENOTSUP:
      return ERROR_EAS_NOT_SUPPORTED;  // only xattr calls report it
    case ENODATA:
      return ERROR_INVALID_EA_NAME;
    case E2BIG:
    case ERANGE:
      return ERROR_BUFFER_OVERFLOW;
    case ENOEXEC:
      return ERROR_BAD_FORMAT;
    case ECHILD:
      return ERROR_WAIT_NO_CHILDREN;
    case ESRCH:
      return ERROR_INVALID_PROCID;
    case ETIMEDOUT:
      return ERROR_TIMEOUT;
    case EFBIG:
      return ERROR_DISK_FULL;
    case ESPIPE:
      return ERROR_SEEK;
    default:
      return ERROR_GEN_FAILURE;
  }
}

}  // namespace os2layer
