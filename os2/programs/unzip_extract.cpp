#include "unzip_extract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>

#include "host_spawn.h"
#include "program_support.h"
#include "zip_directory.h"

namespace unzipadapter {

namespace {

constexpr const char* kProgram = "unzip";
constexpr const char* kHostUnzip = "/usr/bin/unzip";
constexpr int kSevereError = 3;
constexpr int kNotFound = 9;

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
  int get() const { return fd_; }

 private:
  int fd_;
};

// The components of a member path that may be written below DIR.
std::vector<std::string> SafeComponents(const std::string& displayName) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= displayName.size()) {
    size_t end = displayName.find('/', start);
    if (end == std::string::npos) end = displayName.size();
    std::string part = displayName.substr(start, end - start);
    bool drive = parts.empty() && part.size() == 2 && part[1] == ':';
    if (!part.empty() && part != "." && part != ".." && !drive) parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

time_t EntryTime(const ziparchive::Entry& e) {
  if (e.hasUnixTime) return static_cast<time_t>(e.unixTime);
  std::tm tm{};
  tm.tm_year = 80 + (e.dosDate >> 9);
  tm.tm_mon = ((e.dosDate >> 5) & 15) - 1;
  tm.tm_mday = e.dosDate & 31;
  tm.tm_hour = e.dosTime >> 11;
  tm.tm_min = (e.dosTime >> 5) & 63;
  tm.tm_sec = (e.dosTime & 31) * 2;
  tm.tm_isdst = -1;
  return mktime(&tm);
}

int ExtractEntry(const std::string& hostArchive, const std::string& hostDir,
                 const ziparchive::Entry& entry, const std::string& password) {
  std::string display = ziparchive::DisplayName(entry.storedName);
  std::vector<std::string> parts = SafeComponents(display);
  if (parts.empty()) return 0;
  bool directory = entry.IsDirectory();
  Fd dir(open(hostDir.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC));
  if (dir.get() < 0) {
    programs::Complain(kProgram, "cannot open " + hostDir + ": " + std::strerror(errno));
    return kSevereError;
  }
  size_t dirCount = directory ? parts.size() : parts.size() - 1;
  for (size_t i = 0; i < dirCount; ++i) {
    if (mkdirat(dir.get(), parts[i].c_str(), 0777) != 0 && errno != EEXIST) {
      programs::Complain(kProgram, "cannot create " + parts[i] + ": " + std::strerror(errno));
      return kSevereError;
    }
    int next = openat(dir.get(), parts[i].c_str(), O_DIRECTORY | O_NOFOLLOW | O_RDONLY | O_CLOEXEC);
    if (next < 0) {
      programs::Complain(kProgram, "refusing to extract " + display + ": " + parts[i] +
                                       " is not a directory of its own");
      return kSevereError;
    }
    dir.Reset(next);
  }
  if (directory) return 0;

  const std::string& name = parts.back();
  std::string temp = ".unzip-part-" + std::to_string(getpid());
  unlinkat(dir.get(), temp.c_str(), 0);
  Fd out(
      openat(dir.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (out.get() < 0) {
    programs::Complain(kProgram, "cannot create " + display + ": " + std::strerror(errno));
    return kSevereError;
  }
  std::vector<std::string> argv{kHostUnzip, "-p"};
  if (!password.empty()) argv.insert(argv.end(), {"-P", password});
  argv.push_back(hostArchive);
  argv.push_back(ziparchive::EscapeWildcards(entry.storedName));
  hostspawn::Options options;
  options.stdoutFd = out.get();
  pid_t pid = hostspawn::Spawn(argv, options);
  int code = pid < 0 ? kSevereError : hostspawn::Wait(pid);
  if (code > 1) {
    unlinkat(dir.get(), temp.c_str(), 0);
    return code;
  }
  uint32_t mode = entry.externalAttributes >> 16;
  if ((entry.host == ziparchive::kHostUnix || entry.host == ziparchive::kHostMacOsX) && mode)
    fchmod(out.get(), (mode & 0777) | S_IRUSR);
  timespec times[2];
  times[0].tv_nsec = UTIME_NOW;
  times[1].tv_sec = EntryTime(entry);
  times[1].tv_nsec = 0;
  futimens(out.get(), times);
  // Renaming never follows a link that sits at the target's name.
  if (renameat(dir.get(), temp.c_str(), dir.get(), name.c_str()) != 0) {
    programs::Complain(kProgram, "cannot write " + display + ": " + std::strerror(errno));
    unlinkat(dir.get(), temp.c_str(), 0);
    return kSevereError;
  }
  return code;
}

int RunHostUnzip(const std::string& hostArchive, const std::string& hostDir, const Request& r,
                 const std::vector<std::string>& patterns) {
  std::vector<std::string> argv{kHostUnzip, "-o"};
  argv.insert(argv.end(), r.options.begin(), r.options.end());
  if (!r.password.empty()) argv.insert(argv.end(), {"-P", r.password});
  argv.insert(argv.end(), {"-d", hostDir, hostArchive});
  argv.insert(argv.end(), patterns.begin(), patterns.end());
  pid_t pid = hostspawn::Spawn(argv, {});
  if (pid < 0) {
    programs::Complain(kProgram, std::string("cannot start ") + kHostUnzip);
    return kSevereError;
  }
  return hostspawn::Wait(pid);
}

}  // namespace

int Extract(const Request& r) {
  std::string hostArchive;
  if (programs::HostPathExisting(r.archive, hostArchive) != NO_ERROR) {
    programs::Complain(kProgram, "cannot find or open " + r.archive);
    return kNotFound;
  }
  std::string hostDir = ".";
  if (!r.directory.empty() && programs::HostPathForOutput(r.directory, hostDir) != NO_ERROR) {
    programs::Complain(kProgram, "cannot use the directory " + r.directory);
    return kSevereError;
  }
  std::error_code ec;
  std::filesystem::create_directories(hostDir, ec);
  if (r.members.empty()) return RunHostUnzip(hostArchive, hostDir, r, {});

  std::vector<ziparchive::Entry> entries;
  std::string error;
  std::map<std::string, const ziparchive::Entry*> byName;
  if (ziparchive::ReadDirectory(hostArchive, entries, error))
    for (const auto& e : entries) byName.emplace(ziparchive::DisplayName(e.storedName), &e);

  int worst = 0;
  std::vector<std::string> patterns;
  for (const auto& member : r.members) {
    std::string key = ziparchive::DisplayName(member);
    auto it = byName.find(key);
    if (it == byName.end()) it = byName.find(key + "/");
    if (it == byName.end()) {
      patterns.push_back(key);
      continue;
    }
    worst = std::max(worst, ExtractEntry(hostArchive, hostDir, *it->second, r.password));
  }
  if (!patterns.empty()) worst = std::max(worst, RunHostUnzip(hostArchive, hostDir, r, patterns));
  return worst;
}

}  // namespace unzipadapter
