// Deterministic benchmark tree: bench_gentree DIR [NFILES=200000 [LEVELS=3 [MAXSIZE=1500]]]
//
// LEVELS levels of directories (10 per directory: 10 x 10 x 10 below DIR for
// three), the files spread round-robin over all of them, names with several
// extensions, sizes below MAXSIZE (0: empty files, which a name search
// cannot tell apart and which cost the disk no blocks), every 97th file
// holding the text NEEDLE42 when it is large enough, fixed modification
// times. The same arguments always give the same tree.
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

bool WriteFile(const std::string& path, long index, long maxSize) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    perror(path.c_str());
    return false;
  }
  size_t size = maxSize > 0 ? static_cast<size_t>((index * 37) % maxSize) : 0;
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

const char* const kLevelNames[] = {"dir", "sub", "leaf", "twig", "bud"};

void AddDirs(std::vector<std::string>& dirs, const std::string& parent, int level, int levels) {
  if (level == levels) return;
  for (int i = 0; i < kFanOut; ++i) {
    std::string dir = parent + "/" + kLevelNames[level] + std::to_string(i);
    dirs.push_back(dir);
    AddDirs(dirs, dir, level + 1, levels);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 5) {
    fprintf(stderr, "usage: %s DIR [NFILES=200000 [LEVELS=3 [MAXSIZE=1500]]]\n", argv[0]);
    return 2;
  }
  std::string root = argv[1];
  long files = argc >= 3 ? strtol(argv[2], nullptr, 10) : 200000;
  long levels = argc >= 4 ? strtol(argv[3], nullptr, 10) : 3;
  long maxSize = argc >= 5 ? strtol(argv[4], nullptr, 10) : 1500;
  // Five levels already make 111 111 directories; more is a typo.
  if (files < 0 || levels < 0 || levels > 5 || maxSize < 0) return 2;
  if (!MakeDir(root)) return 1;

  // Depth first, parents before their children: dir0, dir0/sub0,
  // dir0/sub0/leaf0, ... (the order the files are dealt out in).
  std::vector<std::string> dirs = {root};
  AddDirs(dirs, root, 0, static_cast<int>(levels));
  for (const auto& d : dirs)
    if (!MakeDir(d)) return 1;

  for (long i = 0; i < files; ++i) {
    const std::string& dir = dirs[static_cast<size_t>(i) % dirs.size()];
    char name[64];
    snprintf(name, sizeof name, "/file%06ld.%s", i,
             kExtensions[i % (sizeof kExtensions / sizeof *kExtensions)]);
    if (!WriteFile(dir + name, i, maxSize)) return 1;
  }
  // Directories last, so that creating the files does not move their times.
  for (size_t i = dirs.size(); i-- > 0;) {
    struct timespec times[2] = {{kBaseTime, 0}, {kBaseTime, 0}};
    utimensat(AT_FDCWD, dirs[i].c_str(), times, 0);
  }
  printf("%zu directories, %ld files in %s\n", dirs.size(), files, root.c_str());
  return 0;
}
