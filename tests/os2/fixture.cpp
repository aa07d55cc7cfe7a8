/*
 * Gives each test its own directory tree and points the layer at it through environment variables.
 * SetUp derives root, on which all the path helpers build through Host, and UseDrives makes the
 * layer read the settings again. Helpers that create things report trouble as test failures, while
 * those that read return an empty or zero result. MountPrivateFs moves the process into its own
 * mount namespace and records each mount, which TearDown undoes before it deletes the tree.
 * MakeFea2List stands apart and only builds a byte buffer.
 */
#include "os2/fixture.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

void LayerFixture::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Parameterized tests have '/' in their names, which would otherwise create nested directories.
  // The process id keeps parallel runs apart, and remove_all clears what an earlier process with
  // the same id left.
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  root = std::string(DELVIX_TEST_SCRATCH) + "/" + name + "." + std::to_string(getpid());
  fs::remove_all(root);
  fs::create_directories(root + "/c");
  fs::create_directories(root + "/d");
  setenv("DELVIX_PREFIX", (root + "/prefix").c_str(), 1);
  setenv("DELVIX_QUIET", "1", 1);
  // Comes last because it needs root and triggers the reload, which has to find DELVIX_PREFIX
  // already set.
  UseDrives("C={root}/c,boot;D={root}/d");
}

void LayerFixture::TearDown() {
  // Newest first, so a mount inside another one goes before its parent. MNT_DETACH works even
  // while files are open, and the removal below then doesn't walk into a mount.
  for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
  // Printed before the loop below widens directory permissions, so the listing shows the modes the
  // test left behind.
  if (HasFailure()) std::cerr << "Fixture tree at " << root << ":\n" << Tree();
  std::error_code ec;
  // Read-only directories would stop the removal.
  for (auto it = fs::recursive_directory_iterator(root, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  // A failed test keeps its tree for inspection.
  if (!HasFailure()) fs::remove_all(root, ec);
}

std::string LayerFixture::Host(std::string_view rel) const { return root + "/" + std::string(rel); }

void LayerFixture::UseDrives(std::string spec) {
  // Each round replaces the first placeholder, 6 characters long, until none is left. With root
  // /t, "C={root}/c" becomes "C=/t/c". The root itself must not contain "{root}", or the loop
  // would not end.
  for (size_t at; (at = spec.find("{root}")) != std::string::npos;) spec.replace(at, 6, root);
  setenv("DELVIX_DRIVES", spec.c_str(), 1);
  os2layer::ReloadConfiguration();
}

void LayerFixture::MakeDir(std::string_view rel) { fs::create_directories(Host(rel)); }

void LayerFixture::MakeFile(std::string_view rel, std::string_view content) {
  fs::path p = Host(rel);
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << p;
}

void LayerFixture::MakeSparseFile(std::string_view rel, int64_t size) {
  MakeFile(rel);
  // Extending an empty file leaves a hole, so large sizes cost almost no disk space.
  ASSERT_EQ(truncate(Host(rel).c_str(), size), 0);
}

void LayerFixture::SetXattr(std::string_view rel, std::string_view name, std::string_view value) {
  // Callers pass the name without the "user." prefix, here and in GetXattr.
  std::string key = "user." + std::string(name);
  ASSERT_EQ(lsetxattr(Host(rel).c_str(), key.c_str(), value.data(), value.size(), 0), 0)
      << "the build tree's file system must support user extended attributes";
}

void LayerFixture::SetModeBits(std::string_view rel, unsigned mode) {
  ASSERT_EQ(chmod(Host(rel).c_str(), mode), 0);
}

void LayerFixture::SetLocalMtime(std::string_view rel, int year, int month, int day, int hour,
                                 int minute, int second) {
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // Lets mktime work out from the date whether daylight saving time applies.
  tm.tm_isdst = -1;
  timeval tv[2] = {{mktime(&tm), 0}, {mktime(&tm), 0}};
  ASSERT_EQ(lutimes(Host(rel).c_str(), tv), 0);
}

std::string LayerFixture::ReadFile(std::string_view rel) const {
  std::ifstream in(Host(rel), std::ios::binary);
  // A missing file gives an empty string, just like an empty one; use Exists to tell them apart.
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool LayerFixture::Exists(std::string_view rel) const {
  struct stat st;
  // lstat looks at the link itself, so a dangling symbolic link counts as existing.
  return lstat(Host(rel).c_str(), &st) == 0;
}

std::string LayerFixture::Tree() const {
  std::ostringstream out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    struct stat st;
    std::string p = it->path().string();
    if (lstat(p.c_str(), &st) != 0) continue;
    char names[4096];
    ssize_t n = llistxattr(p.c_str(), names, sizeof names);
    std::string eas;
    // The names lie back to back, each ending in NUL: for "user.a" and "user.b" n is 14 and i
    // takes 0 and 7. On failure n is -1 and the loop is skipped.
    for (ssize_t i = 0; i < n; i += static_cast<ssize_t>(strlen(names + i)) + 1)
      eas += std::string(" ") + (names + i);
    char mode[8];
    snprintf(mode, sizeof mode, "%04o", st.st_mode & 07777);
    out << "  "
        << (S_ISDIR(st.st_mode)   ? 'd'
            : S_ISLNK(st.st_mode) ? 'l'
                                  : '-')
        << mode << ' ' << st.st_size << ' ' << p.substr(root.size() + 1) << eas << '\n';
  }
  return out.str();
}

std::optional<std::string> LayerFixture::GetXattr(std::string_view rel,
                                                  std::string_view name) const {
  std::string key = "user." + std::string(name);
  char buf[65536];
  ssize_t n = getxattr(Host(rel).c_str(), key.c_str(), buf, sizeof buf);
  if (n < 0) return std::nullopt;
  return std::string(buf, static_cast<size_t>(n));
}

unsigned LayerFixture::ModeBits(std::string_view rel) const {
  struct stat st;
  // Follows symbolic links, unlike Exists. A failed stat gives 0, the same as a file without any
  // permission bits.
  return stat(Host(rel).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

namespace {

bool WriteProcFile(const char* path, const std::string& text) {
  int fd = open(path, O_WRONLY);
  if (fd < 0) return false;
  // Written in a single call because the kernel takes an id map in one write only; a short write
  // counts as failure.
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

// A mount namespace of this process, so that test mounts vanish with it.
bool EnterPrivateMountNamespace() {
  static int state = 0;  // 0 not tried, 1 inside, -1 refused
  if (state != 0) return state > 0;
  // Set before the attempt, so every early return leaves the refusal recorded and later calls
  // don't try again.
  state = -1;
  if (unshare(CLONE_NEWNS) != 0) {
    // Read before the new user namespace exists, since the ids are unmapped inside it until the
    // maps are written. For uid 1000 the line is "0 1000 1": id 0 inside is 1000 outside, for one
    // id.
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    WriteProcFile("/proc/self/setgroups", "deny");
    if (!WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return false;
  }
  // Without this, mounts could still propagate to the host's namespace.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  state = 1;
  return true;
}

}  // namespace

bool LayerFixture::MountPrivateFs(std::string_view rel, const char* type) {
  MakeDir(rel);
  if (!EnterPrivateMountNamespace()) return false;
  std::string where = Host(rel);
  if (mount(type, where.c_str(), type, 0, nullptr) != 0) return false;
  // Recorded only after success, so TearDown unmounts nothing that was never mounted.
  mounts_.push_back(where);
  return true;
}

std::vector<char> MakeFea2List(const std::vector<std::pair<std::string, std::string>>& eas) {
  // The first four bytes are kept for the total length, filled in at the end. An empty list is
  // just these four bytes with the value 4.
  std::vector<char> out(4, 0);
  size_t last = 0;
  for (size_t i = 0; i < eas.size(); ++i) {
    const auto& [name, value] = eas[i];
    size_t at = out.size();
    size_t size = 8 + name.size() + 1 + value.size();
    // Rounds the record up to a multiple of 4: name "A" with value "xyz" needs 8 + 1 + 1 + 3 = 13
    // bytes and takes 16. The zero fill also supplies the name's NUL and the padding.
    out.resize(at + ((size + 3) & ~size_t{3}), 0);
    if (i > 0) {
      // The distance from the previous record to this one, written back into the previous one. The
      // last record keeps 0, which ends the chain.
      uint32_t next = static_cast<uint32_t>(at - last);
      memcpy(out.data() + last, &next, 4);
    }
    // One byte holds the name length, without the NUL, and two bytes hold the value length, so
    // names must stay within 255 bytes and values within 65535.
    out[at + 5] = static_cast<char>(name.size());
    uint16_t cbValue = static_cast<uint16_t>(value.size());
    memcpy(out.data() + at + 6, &cbValue, 2);
    memcpy(out.data() + at + 8, name.data(), name.size());
    memcpy(out.data() + at + 8 + name.size() + 1, value.data(), value.size());
    last = at;
  }
  uint32_t cbList = static_cast<uint32_t>(out.size());
  memcpy(out.data(), &cbList, 4);
  return out;
}
