// Where a search starts: an OS/2 pattern keeps the name field's meaning
// (drive letters before a colon, a start directory), a host path is
// translated through the drive table, and a pattern without either is taken
// below the current directory, as find and fd take it. Every start that
// cannot run is refused with a message naming the problem.
#include "request.h"

#include <cctype>
#include <vector>

#include "drives/drives.h"
#include "search/match.h"
#include "search/search_threads.h"
#include "settings/lang_text.h"

namespace {

constexpr ULONG kHostPathSize = 4096;

bool DriveUsable(int i) {
  return (Drives[i] & DRIVE_PRESENT) && !(Drives[i] & DRIVE_NO_MEDIUM) && DriveTypes[i] != 'D';
}

// Why a drive the user named cannot be searched; empty when it can.
std::string DriveProblem(int i) {
  std::string name = "drive " + std::string(1, static_cast<char>('A' + i)) + ":";
  if (!(Drives[i] & DRIVE_PRESENT)) return name + " does not exist";
  if (Drives[i] & DRIVE_NO_MEDIUM) return name + " has no medium";
  if (DriveTypes[i] == 'D') return name + " cannot be read";
  return "";
}

// Splits "DIR\NAME" into a directory without outer backslashes and the name.
void SplitDirectory(std::string& pattern, std::string& dir) {
  size_t at = pattern.rfind('\\');
  if (at == std::string::npos) {
    dir.clear();
    return;
  }
  dir = pattern.substr(0, at + 1);
  pattern.erase(0, at + 1);
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  if (!dir.empty() && dir.front() == '\\') dir.erase(0, 1);
}

void Spread(const bool selected[kDriveCount], DvxRequest& req) {
  size_t fill[SLOT_COUNT] = {};
  for (int i = 0; i < static_cast<int>(kDriveCount); ++i) {
    if (!selected[i] || !DriveUsable(i)) continue;
    int slot = SlotForDriveType(DriveTypes[i]);
    if (slot < 0) continue;
    req.search.drives[slot][fill[slot]++] = static_cast<CHAR>('A' + i);
  }
}

// "/a/./b//c/../d" becomes "/a/b/d"; the result has no trailing slash but
// for the root.
std::string NormalHostPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(at, end - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

// The host path of the current directory.
bool CurrentHostDir(std::string& host, std::string& error) {
  ULONG disk = 0, map = 0;
  CHAR dir[CCHMAXPATH] = "";
  ULONG cb = sizeof dir;
  if (DosQueryCurrentDisk(&disk, &map) != NO_ERROR ||
      DosQueryCurrentDir(0, reinterpret_cast<PBYTE>(dir), &cb) != NO_ERROR) {
    error = "the current directory cannot be found";
    return false;
  }
  std::string os2 = std::string(1, static_cast<char>('A' + disk - 1)) + ":\\" + dir;
  CHAR buffer[kHostPathSize];
  if (DosQueryHostPath(os2.c_str(), buffer, sizeof buffer) != NO_ERROR) {
    error = "the current directory " + os2 + " cannot be found";
    return false;
  }
  host = buffer;
  return true;
}

// Checks that the start directory exists and can be listed; shown is the
// directory as the user wrote it.
bool CheckStartDirectory(const std::string& os2, const std::string& shown, std::string& error) {
  FILESTATUS3 fs{};
  APIRET rc = DosQueryPathInfo(os2.c_str(), FIL_STANDARD, &fs, sizeof fs);
  if (rc == ERROR_INVALID_DRIVE) {
    error = "drive " + os2.substr(0, 2) + " does not exist";
    return false;
  }
  if (rc == ERROR_NOT_READY) {
    error = "drive " + os2.substr(0, 2) + " has no medium";
    return false;
  }
  if (rc == ERROR_FILENAME_EXCED_RANGE) {
    error = "the start directory '" + shown + "' is too long";
    return false;
  }
  if (rc != NO_ERROR && os2.size() == 3) {
    // The root of a drive in the table is missing on the host.
    error = "drive " + os2.substr(0, 2) +
            " has no directory on the host (see DELVIX_DRIVES and DELVIX_PREFIX)";
    return false;
  }
  if (rc != NO_ERROR) {
    error = "the start directory '" + shown + "' does not exist";
    return false;
  }
  if (!(fs.attrFile & FILE_DIRECTORY)) {
    error = "'" + shown + "' is not a directory";
    return false;
  }
  std::string mask = os2;
  if (mask.back() != '\\') mask += '\\';
  mask += "*";
  HDIR hdir = HDIR_CREATE;
  FILEFINDBUF3 fb;
  ULONG count = 1;
  rc = DosFindFirst(mask.c_str(), &hdir, FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY, &fb, sizeof fb,
                    &count, FIL_STANDARD);
  if (rc == NO_ERROR) DosFindClose(hdir);
  if (rc == ERROR_ACCESS_DENIED) {
    error = "the start directory '" + shown + "' cannot be read";
    return false;
  }
  return true;
}

// Sets drive and directory from an absolute host directory.
bool StartAtHostDir(const std::string& hostDir, const std::string& shown, DvxRequest& req,
                    std::string& error) {
  CHAR os2[CCHMAXPATH];
  APIRET rc = DosQueryOs2Path(hostDir.c_str(), os2, sizeof os2);
  if (rc != NO_ERROR) {
    error = "the start directory '" + shown + "' " +
            (rc == ERROR_INVALID_NAME ? "cannot be written as an OS/2 path" : "is too long");
    return false;
  }
  if (!CheckStartDirectory(os2, shown, error)) return false;
  int letter = std::toupper(static_cast<unsigned char>(os2[0]));
  if (letter < 'A' || letter > 'Z') {
    error = "the start directory '" + shown + "' lies on no drive";
    return false;
  }
  std::string problem = DriveProblem(letter - 'A');
  if (!problem.empty()) {
    error = problem;
    return false;
  }
  req.search.dir = os2 + 3;  // "X:\" goes: the slots carry the drive
  while (!req.search.dir.empty() && req.search.dir.back() == '\\') req.search.dir.pop_back();
  for (auto& d : req.search.drives) d[0] = '\0';
  bool selected[kDriveCount] = {};
  selected[letter - 'A'] = true;
  Spread(selected, req);
  return true;
}

bool CheckPatternText(const std::string& pattern, std::string& error) {
  if (pattern.find_first_not_of(';') == std::string::npos) {
    error = pattern.empty() ? "the pattern is empty" : "the pattern names no file (only ';')";
    return false;
  }
  if (PatternTooLong(pattern.c_str())) {
    error = "a single pattern holds at most " + std::to_string(PATTERN_MAX) + " characters";
    return false;
  }
  if (pattern.size() >= SLOT_PATTERN_SIZE) {
    error =
        "the pattern list holds at most " + std::to_string(SLOT_PATTERN_SIZE - 1) + " characters";
    return false;
  }
  return true;
}

// A pattern with drive letters and a colon, or the first directory of an
// environment list: the name field's meaning.
bool BuildOs2Request(std::string pattern, DvxRequest& req, std::string& error) {
  for (char& c : pattern)
    if (c == '/') c = '\\';
  size_t semi = pattern.find(';');
  if (semi != std::string::npos && pattern.find('\\', semi) != std::string::npos) {
    error = GetMsgString(1102);
    return false;
  }
  bool selected[kDriveCount] = {};
  size_t colons = 0;
  for (char c : pattern) colons += c == ':';
  if (colons > 1) {
    error = GetMsgString(1072);
    return false;
  }
  std::vector<int> named;  // letters named one by one must exist
  if (colons == 1) {
    size_t at = pattern.find(':');
    std::string letters = pattern.substr(0, at);
    pattern.erase(0, at + 1);
    bool all = letters.find('*') != std::string::npos;
    for (size_t i = 0; i < kDriveCount; ++i) selected[i] = all;
    for (char c : letters) {
      int u = std::toupper(static_cast<unsigned char>(c));
      if (u >= 'A' && u <= 'Z') {
        selected[u - 'A'] = !all;
        if (!all) named.push_back(u - 'A');
      }
    }
  } else {
    ULONG current = 0, map = 0;
    DosQueryCurrentDisk(&current, &map);
    if (current >= 1 && current <= kDriveCount) selected[current - 1] = true;
  }
  for (int i : named) {
    std::string problem = DriveProblem(i);
    if (!problem.empty()) {
      error = problem;
      return false;
    }
    // The root tells a drive without a medium, which the table cannot.
    std::string root = std::string(1, static_cast<char>('A' + i)) + ":\\";
    if (!CheckStartDirectory(root, root, error)) return false;
  }
  SplitDirectory(pattern, req.search.dir);
  if (!CheckPatternText(pattern, error)) return false;
  if (pattern == "*.*") pattern = "*";
  req.search.pattern = pattern;
  for (auto& d : req.search.drives) d[0] = '\0';
  Spread(selected, req);
  bool any = false;
  for (auto& d : req.search.drives) any = any || d[0] != '\0';
  if (!any) {
    error = GetMsgString(1005);
    return false;
  }
  // A start directory must be there on at least one of the drives.
  if (!req.search.dir.empty()) {
    std::string firstError;
    for (auto& d : req.search.drives)
      for (const CHAR* c = d; *c; ++c) {
        std::string at = std::string(1, *c) + ":\\" + req.search.dir;
        std::string e;
        if (CheckStartDirectory(at, at, e)) return true;
        if (firstError.empty()) firstError = e;
      }
    error = firstError;
    return false;
  }
  return true;
}

}  // namespace

int SlotForDriveType(CHAR type) {
  switch (type) {
    case 'F':
    case 'C':
      return 0;
    case 'H':
      return 1;
    case 'U':
      return 2;
    case 'N':
      return 3;
    default:
      return -1;
  }
}

bool BuildRequest(const std::string& text, const std::string& startDir, bool haveStartDir,
                  DvxRequest& req, std::string& error) {
  req.envListMode = false;
  req.form = PathForm::Os2;
  if (!text.empty() && text[0] == '%') {
    if (haveStartDir) {
      error = "a DIRECTORY does not go with an environment path list";
      return false;
    }
    std::string first;
    if (!ExpandEnvPattern(text, req.envList, req.envFilter, error)) return false;
    if (!NextListEntry(req.envList, first)) {
      error = "the environment path list has no usable entry";
      return false;
    }
    if (first[0] == '\\') first.erase(0, 1);
    std::string pattern = first;
    if (!req.envFilter.empty()) {
      if (req.envFilter[0] != '\\') pattern += '\\';
      pattern += req.envFilter;
    }
    req.envListMode = true;
    return BuildOs2Request(pattern, req, error);
  }
  const bool hostPattern = !text.empty() && text[0] == '/';
  if (!hostPattern && text.find(':') != std::string::npos) {
    if (haveStartDir) {
      error = "a DIRECTORY does not go with a pattern that names drives";
      return false;
    }
    return BuildOs2Request(text, req, error);
  }

  // A host path or a relative pattern: the directory part goes below the
  // start, the rest is the name pattern.
  std::string pattern = text;
  for (char& c : pattern)
    if (c == '\\') c = '/';
  size_t semi = pattern.find(';');
  if (semi != std::string::npos && pattern.find('/', semi) != std::string::npos) {
    error = GetMsgString(1102);
    return false;
  }
  std::string below;
  size_t slash = pattern.rfind('/');
  if (slash != std::string::npos) {
    below = pattern.substr(0, slash + 1);
    pattern.erase(0, slash + 1);
  }
  if (!CheckPatternText(pattern, error)) return false;
  if (pattern == "*.*") pattern = "*";
  req.search.pattern = pattern;

  std::string cwd;
  if (!CurrentHostDir(cwd, error)) return false;
  req.relativeBase = cwd == "/" ? "/" : cwd + "/";
  std::string start, shown;
  if (hostPattern) {
    if (haveStartDir) {
      error = "a DIRECTORY does not go with a pattern that is a host path";
      return false;
    }
    start = below.empty() ? "/" : below;
    shown = start;
    req.form = PathForm::HostAbsolute;
  } else if (haveStartDir && startDir.size() >= 2 && startDir[1] == ':' &&
             std::isalpha(static_cast<unsigned char>(startDir[0]))) {
    // An OS/2 directory: hits print as OS/2 paths below it.
    std::string os2 = startDir;
    for (char& c : os2)
      if (c == '/') c = '\\';
    CHAR host[kHostPathSize];
    std::string problem = DriveProblem(std::toupper(static_cast<unsigned char>(os2[0])) - 'A');
    if (!problem.empty()) {
      error = problem;
      return false;
    }
    APIRET rc = DosQueryHostPath(os2.c_str(), host, sizeof host);
    if (rc != NO_ERROR) {
      error = "the start directory '" + startDir + "' does not exist";
      return false;
    }
    start = std::string(host) + "/" + below;
    shown = startDir + (below.empty() ? "" : "\\" + below);
    req.form = PathForm::Os2;
  } else {
    std::string base = haveStartDir ? startDir : std::string(".");
    if (base.empty()) base = ".";
    req.form = !base.empty() && base[0] == '/' ? PathForm::HostAbsolute : PathForm::HostRelative;
    start = (base[0] == '/' ? base : cwd + "/" + base) + "/" + below;
    shown = (haveStartDir ? startDir + "/" : std::string()) + below;
    if (shown.empty()) shown = ".";
    while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  }
  return StartAtHostDir(NormalHostPath(start), shown, req, error);
}

bool NextEnvRequest(DvxRequest& req) {
  std::string entry;
  while (NextListEntry(req.envList, entry)) {
    if (entry.size() < 2 || entry[1] != ':') continue;  // entries name a drive and a path
    int letter = std::toupper(static_cast<unsigned char>(entry[0]));
    if (letter < 'A' || letter > 'Z' || !DriveUsable(letter - 'A')) continue;
    std::string dir = entry.size() <= 3 ? "" : entry.substr(3);
    while (!dir.empty() && dir.back() == '\\') dir.pop_back();
    std::string pattern = req.envFilter;
    if (pattern.empty()) MoveLastComponent(dir, pattern);
    if (pattern.empty()) continue;  // the root names no directory to look for
    for (auto& d : req.search.drives) d[0] = '\0';
    req.search.drives[0][0] = static_cast<CHAR>(letter);
    req.search.drives[0][1] = '\0';
    req.search.dir = dir;
    req.search.pattern = pattern;
    return true;
  }
  return false;
}
