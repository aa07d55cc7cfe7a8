/*
 * Turns a "%NAME%pattern" entry into a list of directories and a filter, and splits such a list at
 * its semicolons. ConvertEnvToFileNames fetches the list from the environment or, for LIBPATH,
 * from CONFIG.SYS. ParseFirstFileInList copies a list into PathListBuffer and must come before
 * ParseNextFileInList, which goes on from PathListPos. Buffer, position and current entry are
 * global, so only one list can be walked at a time, and each step overwrites the text returned by
 * the one before.
 */
#include "settings/path_lists.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "drives/drives.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/msgbox.h"

CHAR PathListBuffer[kPathListSize] = "";
ULONG PathListPos = 0;
CHAR PathListEntry[CCHMAXPATH] = "";
// Empty means not read yet: once a value is in, later conversions use it without opening
// CONFIG.SYS again.
CHAR LibPathCache[kPathListSize] = "";

namespace {

constexpr ULONG kStrNoConfigSys = 1130;
constexpr size_t kConfigLineMax = 511;

// Copies the entry at PathListPos into PathListEntry (cut at its limit)
// and moves past its ";"; skips entries that begin with ".". FALSE when
// none is left.
bool TakeEntry(bool dropLeadingBackslash) {
  while (PathListBuffer[PathListPos]) {
    PCSZ start = PathListBuffer + PathListPos;
    PCSZ end = std::strchr(start, ';');
    size_t length = end ? static_cast<size_t>(end - start) : std::strlen(start);
    // The position moves on before the entry is judged, so a skipped one is not met again. In
    // "C:\OS2;D:\BIN" the first length is 6 and the next entry starts at 7.
    PathListPos += static_cast<ULONG>(length + (end ? 1 : 0));
    if (start[0] == '.') continue;
    if (dropLeadingBackslash && length > 0 && start[0] == '\\') {
      ++start;
      --length;
    }
    std::snprintf(PathListEntry, sizeof PathListEntry, "%.*s", static_cast<int>(length), start);
    return true;
  }
  PathListEntry[0] = '\0';
  return false;
}

// Only the text is raised to upper case, so the prefix must be given in upper case.
bool StartsWithNoCase(const std::string& text, PCSZ prefix) {
  size_t n = std::strlen(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != prefix[i]) return false;
  }
  return true;
}

// False only when the file cannot be opened; a read error ends the text at what was read so far.
bool ReadWholeFile(PCSZ name, std::string& out) {
  HFILE file = 0;
  ULONG action = 0;
  if (DosOpen(name, &file, &action, 0, 0, OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
              OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr) != NO_ERROR)
    return false;
  CHAR block[4096];
  ULONG got = 0;
  while (DosRead(file, block, sizeof block, &got) == NO_ERROR && got > 0) out.append(block, got);
  DosClose(file);
  return true;
}

}  // namespace

LONG GetLibPath(PSZ dest) {
  CHAR name[] = "X:\\CONFIG.SYS";
  name[0] = GetBootDrive();
  std::string text;
  if (!ReadWholeFile(name, text)) return -1;
  size_t at = 0;
  while (true) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) break;  // a last line without its end is not looked at
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A longer line reads as several; only its first piece can begin the statement.
    if (line.size() > kConfigLineMax) line.resize(kConfigLineMax);
    if (StartsWithNoCase(line, "LIBPATH=")) {
      // The 8 skips "LIBPATH=". The first such statement counts.
      std::snprintf(dest, kPathListSize, "%s", line.c_str() + 8);
      break;
    }
  }
  return 0;
}

ULONG ConvertEnvToFileNames(PSZ text, PSZ filter) {
  filter[0] = '\0';
  CHAR copy[kEnvTextSize];
  // The copy is needed because text is both the input and the place for the value.
  std::snprintf(copy, sizeof copy, "%s", text);  // the entry is cut at 127 characters
  PSZ p = copy;
  while (*p == '%') ++p;
  PSZ nameEnd = std::strchr(p, '%');
  std::string name(p, nameEnd ? static_cast<size_t>(nameEnd - p) : std::strlen(p));
  if (name.empty()) {
    text[0] = '\0';
    return 0;
  }
  std::string pattern;
  if (nameEnd) {
    PSZ q = nameEnd;
    while (*q == '%') ++q;
    PSZ patternEnd = std::strchr(q, '%');
    pattern.assign(q, patternEnd ? static_cast<size_t>(patternEnd - q) : std::strlen(q));
  }
  if (name == "LIBPATH") {
    if (LibPathCache[0] == '\0' && GetLibPath(LibPathCache) != 0) {
      MyMessageRoutine(HWND_DESKTOP, hwndFrame, GetMsgString(kStrNoConfigSys), kProgramTitle, 0,
                       MB_ERROR);
      return 0;
    }
    std::snprintf(text, kPathListSize, "%s", LibPathCache);
  } else {
    // A variable that is not set gives an empty list, and the result is still 1.
    PCSZ value = nullptr;
    std::snprintf(text, kPathListSize, "%s",
                  DosScanEnv(name.c_str(), &value) == NO_ERROR && value ? value : "");
  }
  if (!pattern.empty()) {
    // "%PATH%\*.exe" leaves the pattern "\*.exe", which becomes the filter "*.exe".
    if (pattern[0] == '\\') pattern.erase(0, 1);
    std::snprintf(filter, kEnvTextSize, "%s", pattern.c_str());
  }
  if (std::strcmp(filter, "*") == 0) std::strcpy(filter, "*.*");
  return 1;
}

PCSZ ParseFirstFileInList(PCSZ list) {
  std::memset(PathListBuffer, 0, sizeof PathListBuffer);
  std::snprintf(PathListBuffer, sizeof PathListBuffer, "%s", list);
  PathListPos = 0;
  PathListEntry[0] = '\0';
  if (PathListBuffer[0]) TakeEntry(true);
  return PathListEntry;
}

PCSZ ParseNextFileInList(PSZ drive) {
  // At the end of the list drive keeps its old letter.
  if (!TakeEntry(false)) return PathListEntry;
  drive[0] = PathListEntry[0];
  drive[1] = '\0';
  // Three characters or fewer count as a root, so "C:\" gives "\", while "C:\OS2" loses its first
  // three and gives "OS2". That move overlaps itself, hence memmove.
  if (std::strlen(PathListEntry) <= 3) {
    std::strcpy(PathListEntry, "\\");
  } else {
    std::memmove(PathListEntry, PathListEntry + 3, std::strlen(PathListEntry + 3) + 1);
  }
  return PathListEntry;
}

PCSZ MoveToFilter(PSZ path, PSZ filter) {
  PSZ slash = std::strrchr(path, '\\');
  // Without a backslash the whole path is the filter: "OS2" leaves an empty path and the filter
  // "OS2".
  if (!slash) {
    std::snprintf(filter, CCHMAXPATH, "%s", path);
    path[0] = '\0';
  } else {
    std::snprintf(filter, CCHMAXPATH, "%s", slash + 1);
    *slash = '\0';
  }
  return filter;
}
