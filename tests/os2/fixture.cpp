#include "os2/fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

void LayerFixture::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  root = std::string(DELVIX_TEST_SCRATCH) + "/" + name + "." + std::to_string(getpid());
  fs::remove_all(root);
  fs::create_directories(root + "/c");
  fs::create_directories(root + "/d");
  setenv("DELVIX_PREFIX", (root + "/prefix").c_str(), 1);
  setenv("DELVIX_QUIET", "1", 1);
  UseDrives("C={root}/c,boot;D={root}/d");
}

void LayerFixture::TearDown() {
  if (HasFailure()) std::cerr << "Fixture tree at " << root << ":\n" << Tree();
  std::error_code ec;
  // Read-only directories would stop the removal.
  for (auto it = fs::recursive_directory_iterator(root, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  if (!HasFailure()) fs::remove_all(root, ec);
}

std::string LayerFixture::Host(std::string_view rel) const { return root + "/" + std::string(rel); }

void LayerFixture::UseDrives(std::string spec) {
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
  ASSERT_EQ(truncate(Host(rel).c_str(), size), 0);
}

void LayerFixture::SetXattr(std::string_view rel, std::string_view name, std::string_view value) {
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
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  timeval tv[2] = {{mktime(&tm), 0}, {mktime(&tm), 0}};
  ASSERT_EQ(lutimes(Host(rel).c_str(), tv), 0);
}

std::string LayerFixture::ReadFile(std::string_view rel) const {
  std::ifstream in(Host(rel), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool LayerFixture::Exists(std::string_view rel) const {
  struct stat st;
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
