// Deterministic benchmark tree: bench_gentree DIR [NFILES=200000]
//
// Three levels of directories (10 x 10 x 10 below DIR), the files spread
// round-robin over all of them, names with several extensions, small sizes,
// every 97th file holding the text NEEDLE42, fixed modification times. The
// same arguments always give the same tree.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kFanOut = 10;
constexpr const char* kExtensions[] = {"txt", "c", "h", "log", "dat", "cfg", "md", "TXT"};
constexpr time_t kBaseTime = 978307200;  // 2001-01-01 00:00:00 UTC

bool MakeDir(const std::string& path) {
  if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return true;
  perror(path.c_str());
  return false;
}

bool WriteFile(const std::string& path, long index) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    perror(path.c_str());
    return false;
  }
  size_t size = static_cast<size_t>((index * 37) % 1500);
  std::string content(size, 'a' + static_cast<char>(index % 26));
  if (index % 97 == 0 && size > 20) content.replace(size / 2, 8, "NEEDLE42");
  bool ok = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = kBaseTime + (index % 5000) * 86400 + index % 86400;
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ok = futimens(fd, times) == 0 && ok;
  close(fd);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: %s DIR [NFILES=200000]\n", argv[0]);
    return 2;
  }
  std::string root = argv[1];
  long files = argc == 3 ? strtol(argv[2], nullptr, 10) : 200000;
  if (files < 0) return 2;
  if (!MakeDir(root)) return 1;

  std::vector<std::string> dirs = {root};
  for (int a = 0; a < kFanOut; ++a) {
    std::string da = root + "/dir" + std::to_string(a);
    dirs.push_back(da);
    for (int b = 0; b < kFanOut; ++b) {
      std::string db = da + "/sub" + std::to_string(b);
      dirs.push_back(db);
      for (int c = 0; c < kFanOut; ++c) dirs.push_back(db + "/leaf" + std::to_string(c));
    }
  }
  for (const auto& d : dirs)
    if (!MakeDir(d)) return 1;

  for (long i = 0; i < files; ++i) {
    const std::string& dir = dirs[static_cast<size_t>(i) % dirs.size()];
    char name[64];
    snprintf(name, sizeof name, "/file%06ld.%s", i,
             kExtensions[i % (sizeof kExtensions / sizeof *kExtensions)]);
    if (!WriteFile(dir + name, i)) return 1;
  }
  // Directories last, so that creating the files does not move their times.
  for (size_t i = dirs.size(); i-- > 0;) {
    struct timespec times[2] = {{kBaseTime, 0}, {kBaseTime, 0}};
    utimensat(AT_FDCWD, dirs[i].c_str(), times, 0);
  }
  printf("%zu directories, %ld files in %s\n", dirs.size(), files, root.c_str());
  return 0;
}
