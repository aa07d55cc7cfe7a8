// Unzip.dll: unzip.exe's listing and extraction as a module, so that the
// archive search can run them inside its own process. Starting cmd.exe and
// unzip.exe costs some milliseconds for every archive and again for every
// member a text search extracts; the search binds this module at run time
// when its unzip setting names the layer's own unzip.exe. The results are
// those of unzip.exe with the same arguments; messages are not written (the
// caller's standard error is not ours).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "program_support.h"
#include "unzip_extract.h"

#define UNZIP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr ULONG kSevereError = 3;
constexpr ULONG kDiskFull = 50;

struct QuietInThisModule {
  QuietInThisModule() { programs::SetQuiet(true); }
} quiet;

bool WriteAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// unzip -Z -l "archive" >"listingFile": the listing written to the file
// (replaced), unzip's result code.
UNZIP_EXPORT ULONG UnzipListing(PCSZ archive, PCSZ listingFile) {
  try {
    std::string listing, host;
    const ULONG code = static_cast<ULONG>(unzipadapter::List(archive, listing));
    if (programs::HostPathForOutput(listingFile, host) != NO_ERROR) return kSevereError;
    int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return errno == ENOSPC ? kDiskFull : kSevereError;
    const bool written = WriteAll(fd, listing);
    const int error = errno;
    if (close(fd) != 0 || !written) return error == ENOSPC ? kDiskFull : kSevereError;
    return code;
  } catch (...) {
    return kSevereError;
  }
}

// unzip -d "directory" "archive" "member": unzip's result code; *cancel
// (when given) nonzero ends it between blocks of data with 80.
UNZIP_EXPORT ULONG UnzipExtract(PCSZ directory, PCSZ archive, PCSZ member,
                                const volatile int32_t* cancel) {
  try {
    unzipadapter::Request request;
    request.archive = archive;
    request.directory = directory;
    request.members.push_back(member);
    request.cancel = cancel;
    return static_cast<ULONG>(unzipadapter::Extract(request));
  } catch (...) {
    return kSevereError;
  }
}
