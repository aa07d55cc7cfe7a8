/*
 * Extracts chosen archive entries below a host directory and folds the outcomes into one result
 * code. Extract opens the archive, reads its directory, picks the entries and calls ExtractEntry
 * for each; that walks down the directories by descriptor, and CopyData moves the bytes into a
 * temporary file that is renamed last. Most failures of one entry do not stop the others: the
 * highest code wins, apart from a cancel, which returns at once, and a failed password, which is
 * weighed at the end.
 */
#include "unzip_extract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "program_support.h"
#include "zip_directory.h"

namespace unzipadapter {

namespace {

constexpr const char* kProgram = "unzip";
constexpr int kWarning = 1;
constexpr int kBadData = 2;
constexpr int kSevereError = 3;
constexpr int kNotFound = 9;
constexpr int kNothingMatched = 11;
constexpr int kDiskFull = 50;
constexpr int kCancelled = 80;
constexpr int kBadPassword = 82;
constexpr size_t kBlock = 1 << 16;

// Sole owner of a descriptor; -1 means it holds none. Copying is disabled because two owners would
// close the same number twice.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  void Reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  // Closes now; false when the close reported an error (data not written).
  bool Close() {
    // The member is cleared before the close, so the destructor cannot close the number again
    // after a failure.
    int fd = fd_;
    fd_ = -1;
    return fd < 0 || close(fd) == 0;
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Closes the libzip member handle on every way out of ExtractEntry; a null handle, from a failed
// open, is allowed.
class MemberFile {
 public:
  explicit MemberFile(zip_file_t* f) : f_(f) {}
  MemberFile(const MemberFile&) = delete;
  MemberFile& operator=(const MemberFile&) = delete;
  ~MemberFile() {
    if (f_) zip_fclose(f_);
  }
  zip_file_t* get() const { return f_; }

 private:
  zip_file_t* f_;
};

// The components of a member path that may be written below DIR.
std::vector<std::string> SafeComponents(const std::string& displayName) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= displayName.size()) {
    size_t end = displayName.find('/', start);
    if (end == std::string::npos) end = displayName.size();
    std::string part = displayName.substr(start, end - start);
    // Only a leading component counts as a drive: "C:/../a//b" gives {a, b}, while "a/b:" keeps
    // "b:".
    bool drive = parts.empty() && part.size() == 2 && part[1] == ':';
    if (!part.empty() && part != "." && part != ".." && !drive) parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

// Quota and file size limits are reported like a full disk.
bool DiskFull(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// Copies the entry's data to out; its result code (0 when every byte of the
// entry arrived and was written).
int CopyData(zip_file_t* in, int out, const ziparchive::Entry& entry, const std::string& display,
             const volatile int32_t* cancel) {
  std::vector<char> block(kBlock);
  uint64_t total = 0;
  for (;;) {
    // Checked before each block, so a cancel takes effect after at most 64 KiB more data.
    if (cancel && *cancel) return kCancelled;
    zip_int64_t got = zip_fread(in, block.data(), block.size());
    if (got < 0) {
      programs::Complain(kProgram, display + ": " + zip_file_strerror(in));
      return kBadData;
    }
    if (got == 0) break;
    // write may accept only part of the block, so the rest is offered again from where it stopped.
    for (zip_int64_t done = 0; done < got;) {
      ssize_t n = write(out, block.data() + done, static_cast<size_t>(got - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A write that returns 0 sets no errno, so it is treated as a full disk.
        const int error = n < 0 ? errno : ENOSPC;
        programs::Complain(kProgram, "cannot write " + display + ": " + std::strerror(error));
        return DiskFull(error) ? kDiskFull : kSevereError;
      }
      done += n;
    }
    total += static_cast<uint64_t>(got);
  }
  // Data that ends early or runs long is rejected here, before the caller renames the file into
  // place.
  if (total != entry.size) {
    programs::Complain(kProgram, display + ": " + std::to_string(total) + " bytes instead of " +
                                     std::to_string(entry.size));
    return kBadData;
  }
  return 0;
}

// Extracts one entry and returns its result code, with messages already printed. The order
// matters: directories first, then the member is opened, and only then the temporary file is
// created, so a missing password leaves no file behind.
int ExtractEntry(zip_t* za, const std::string& hostDir, const ziparchive::Entry& entry,
                 const std::string& password, const volatile int32_t* cancel) {
  std::string display = ziparchive::DisplayName(entry.storedName);
  std::vector<std::string> parts = SafeComponents(display);
  // A name such as "../" has no components left; it counts as success and writes nothing.
  if (parts.empty()) return 0;
  bool directory = entry.IsDirectory();
  Fd dir(open(hostDir.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC));
  if (dir.get() < 0) {
    programs::Complain(kProgram, "cannot open " + hostDir + ": " + std::strerror(errno));
    return kSevereError;
  }
  // For a file the last component is its own name: "a/b/c.txt" needs two directories, and so does
  // the directory entry "a/b/".
  size_t dirCount = directory ? parts.size() : parts.size() - 1;
  for (size_t i = 0; i < dirCount; ++i) {
    // An existing name is accepted whatever it is; the openat below decides whether it is a real
    // directory.
    if (mkdirat(dir.get(), parts[i].c_str(), 0777) != 0 && errno != EEXIST) {
      programs::Complain(kProgram, "cannot create " + parts[i] + ": " + std::strerror(errno));
      return DiskFull(errno) ? kDiskFull : kSevereError;
    }
    // Each step opens one component relative to the directory already held, and O_NOFOLLOW makes a
    // symbolic link fail instead of leading elsewhere.
    int next = openat(dir.get(), parts[i].c_str(), O_DIRECTORY | O_NOFOLLOW | O_RDONLY | O_CLOEXEC);
    if (next < 0) {
      programs::Complain(kProgram, "refusing to extract " + display + ": " + parts[i] +
                                       " is not a directory of its own");
      return kSevereError;
    }
    dir.Reset(next);
  }
  if (directory) return 0;

  // Never a prompt: without the right password the member is skipped.
  MemberFile in(entry.encrypted
                    ? zip_fopen_index_encrypted(za, entry.index, 0,
                                                password.empty() ? nullptr : password.c_str())
                    : zip_fopen_index(za, entry.index, 0));
  if (!in.get()) {
    const int code = zip_error_code_zip(zip_get_error(za));
    if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD) {
      programs::Complain(
          kProgram, "skipping: " + display + "  encrypted (" +
                        (code == ZIP_ER_NOPASSWD ? "no password given" : "incorrect password") +
                        ")");
      return kBadPassword;
    }
    programs::Complain(kProgram, display + ": " + zip_strerror(za));
    return kBadData;
  }

  const std::string& name = parts.back();
  // Unique in the process too: extractions may run on several threads.
  static std::atomic<unsigned> serial{0};
  // The temporary file sits in the target's own directory, so the final rename stays within one
  // file system and replaces the target in one step.
  std::string temp = ".unzip-part-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
  // A leftover from an earlier process with the same id would make O_EXCL fail.
  unlinkat(dir.get(), temp.c_str(), 0);
  Fd out(
      openat(dir.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (out.get() < 0) {
    programs::Complain(kProgram, "cannot create " + display + ": " + std::strerror(errno));
    return DiskFull(errno) ? kDiskFull : kSevereError;
  }
  int code = CopyData(in.get(), out.get(), entry, display, cancel);
  if (code == 0) {
    // Unix hosts keep the file mode in the upper 16 bits: 0x81A40000 gives 0x81A4, octal 100644,
    // of which 0644 is applied. The owner's read permission is always added.
    uint32_t mode = entry.externalAttributes >> 16;
    if ((entry.host == ziparchive::kHostUnix || entry.host == ziparchive::kHostMacOsX) && mode)
      fchmod(out.get(), (mode & 0777) | S_IRUSR);
    // Set after the last write, because writing would move the modification time again.
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_NOW;
    times[1].tv_sec = static_cast<time_t>(entry.ModificationTime());
    times[1].tv_nsec = 0;
    futimens(out.get(), times);
    // Some file systems report a failed write only at close, so this must come before the rename.
    if (!out.Close()) {
      programs::Complain(kProgram, "cannot write " + display + ": " + std::strerror(errno));
      code = DiskFull(errno) ? kDiskFull : kSevereError;
    }
  }
  // Renaming never follows a link that sits at the target's name.
  if (code == 0 && renameat(dir.get(), temp.c_str(), dir.get(), name.c_str()) != 0) {
    programs::Complain(kProgram, "cannot write " + display + ": " + std::strerror(errno));
    code = kSevereError;
  }
  // Covers failed copying, closing and renaming as well as a cancel, so no partial file stays
  // behind.
  if (code != 0) unlinkat(dir.get(), temp.c_str(), 0);
  return code;
}

}  // namespace

int Extract(const Request& r) {
  std::string hostArchive, error;
  ziparchive::Archive zip;
  if (programs::HostPathExisting(r.archive, hostArchive) != NO_ERROR ||
      !ziparchive::Open(hostArchive, ZIP_RDONLY, zip, error)) {
    programs::Complain(kProgram,
                       "cannot find or open " + r.archive + (error.empty() ? "" : ": " + error));
    return kNotFound;
  }
  std::string hostDir = ".";
  if (!r.directory.empty() && programs::HostPathForOutput(r.directory, hostDir) != NO_ERROR) {
    programs::Complain(kProgram, "cannot use the directory " + r.directory);
    return kSevereError;
  }
  // The error code is not examined: a directory that could not be made shows up when ExtractEntry
  // opens it.
  std::error_code ec;
  std::filesystem::create_directories(hostDir, ec);
  std::vector<ziparchive::Entry> entries;
  if (!ziparchive::ReadDirectory(zip, entries, error)) {
    programs::Complain(kProgram, r.archive + ": " + error);
    return kSevereError;
  }

  // Holds pointers into entries, which must not grow or be reordered from here on.
  std::vector<const ziparchive::Entry*> chosen;
  int worst = zip.prefix ? kWarning : 0;
  if (r.members.empty()) {
    for (const auto& e : entries) chosen.push_back(&e);
  }
  for (const auto& member : r.members) {
    std::string key = ziparchive::DisplayName(member);
    const ziparchive::Entry* last = nullptr;
    for (const auto& e : entries) {
      std::string name = ziparchive::DisplayName(e.storedName);
      // A directory matches with or without its final slash. The loop runs on after a match so
      // that the last entry of that name wins.
      if (name == key || name == key + "/") last = &e;
    }
    if (!last) {
      programs::Complain(kProgram, "caution: filename not matched:  " + member);
      worst = std::max(worst, kNothingMatched);
      continue;
    }
    chosen.push_back(last);
  }
  bool passwordFailed = false;
  for (const ziparchive::Entry* e : chosen) {
    if (r.cancel && *r.cancel) return kCancelled;
    int code = ExtractEntry(zip.get(), hostDir, *e, r.password, r.cancel);
    if (code == kBadPassword)
      passwordFailed = true;
    else
      worst = std::max(worst, code);
  }
  // A failed password shows only when nothing worse than a warning happened: with an unmatched
  // member as well, the result stays 11 and not 82.
  if (passwordFailed) worst = worst <= kWarning ? kBadPassword : worst;
  return worst;
}

}  // namespace unzipadapter
