// Recursive walk of an OS/2 path through DosFindFirst/DosFindNext at level
// 11, the way the program's directory walker lists a directory (everything
// first, then its subdirectories), printing "YEAR SIZE PATH" per entry like
// find -printf '%TY %s %p\n'.
//
//   bench_walk X:\DIR [RECORDS_PER_CALL=1]
//
// The drive must be mapped (DELVIX_DRIVES).
#include <os2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Prints the start directory and then the entries found below it. main checks the start path and
// prints its line, then Walker::Walk lists a directory twice, once for output and once to collect
// subdirectories, and calls itself for those. List runs the find loop for both passes, while
// Output gathers lines so that stdout gets large writes. The entry count goes to stderr, apart
// from the listing.
constexpr ULONG kFirstPass = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;
// FILE_DIRECTORY alone would add directories to the ordinary files; the MUST_HAVE bit admits
// nothing but directories.
constexpr ULONG kSecondPass = MUST_HAVE_DIRECTORY | FILE_DIRECTORY;

class Output {
 public:
  Output() { buf_.reserve(kFlushAt + 512); }
  ~Output() { Flush(); }
  void Line(unsigned year, long long size, const std::string& dir, const char* name) {
    char head[48];
    int n = snprintf(head, sizeof head, "%u %lld ", year, size);
    buf_.append(head, static_cast<size_t>(n));
    buf_ += dir;
    if (name) {
      buf_ += '\\';
      buf_ += name;
    }
    buf_ += '\n';
    if (buf_.size() >= kFlushAt) Flush();
  }
  void Flush() {
    fwrite(buf_.data(), 1, buf_.size(), stdout);
    buf_.clear();
  }

 private:
  static constexpr size_t kFlushAt = 1 << 16;
  std::string buf_;
};

struct Walker {
  ULONG perCall = 1;
  Output out;
  long entries = 0;

  // Calls fn for every record of the listing of dir with this mask.
  template <class Fn>
  void List(const std::string& dir, ULONG mask, Fn fn) {
    std::string searchPath = dir + "\\*.*";
    // Room for perCall records with names of full length; main keeps perCall at 1 or more.
    std::vector<char> buf(perCall * sizeof(FILEFINDBUF3L));
    HDIR h = HDIR_CREATE;
    ULONG count = perCall;
    APIRET rc = DosFindFirst(searchPath.c_str(), &h, mask, buf.data(),
                             static_cast<ULONG>(buf.size()), &count, FIL_STANDARDL);
    if (rc != NO_ERROR) return;
    while (rc == NO_ERROR) {
      size_t at = 0;
      for (ULONG i = 0; i < count; ++i) {
        const auto* r = reinterpret_cast<const FILEFINDBUF3L*>(buf.data() + at);
        fn(*r);
        at += r->oNextEntryOffset;
      }
      // DosFindNext overwrites count with the number it found, so a short batch would otherwise
      // shrink the next request.
      count = perCall;
      rc = DosFindNext(h, buf.data(), static_cast<ULONG>(buf.size()), &count);
    }
    DosFindClose(h);
  }

  void Walk(const std::string& dir) {
    List(dir, kFirstPass, [&](const FILEFINDBUF3L& r) {
      if (r.achName[0] == '.' && (r.achName[1] == 0 || (r.achName[1] == '.' && r.achName[2] == 0)))
        return;
      out.Line(1980u + r.fdateLastWrite.year, r.cbFile, dir, r.achName);
      ++entries;
    });
    std::vector<std::string> subdirs;
    List(dir, kSecondPass, [&](const FILEFINDBUF3L& r) {
      if (r.achName[0] != '.') subdirs.push_back(dir + "\\" + r.achName);
    });
    // Both listings have closed their handles by now, so depth does not add open find handles.
    for (const auto& sub : subdirs) Walk(sub);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: %s X:\\DIR [RECORDS_PER_CALL=1]\n", argv[0]);
    return 2;
  }
  std::string start = argv[1];
  while (start.size() > 2 && start.back() == '\\') start.pop_back();
  Walker w;
  if (argc == 3) w.perCall = static_cast<ULONG>(std::max(1L, strtol(argv[2], nullptr, 10)));
  FILESTATUS3L fs;
  // X: alone would mean the drive's current directory, so the root is queried as X:\.
  if (DosQueryPathInfo(start.size() == 2 ? (start + "\\").c_str() : start.c_str(), FIL_STANDARDL,
                       &fs, sizeof fs) != NO_ERROR) {
    fprintf(stderr, "bench_walk: cannot reach %s\n", argv[1]);
    return 1;
  }
  w.out.Line(1980u + fs.fdateLastWrite.year, fs.cbFile, start, nullptr);
  w.Walk(start);
  w.out.Flush();
  fprintf(stderr, "%ld entries\n", w.entries);
  return 0;
}
