// The same steps as the search dialog's start: environment list, pattern
// check, drive letters before a colon, start directory and name.
#include "request.h"

#include <cctype>

#include "drives/drives.h"
#include "settings/lang_text.h"

namespace {

bool DriveUsable(int i) {
  return (Drives[i] & DRIVE_PRESENT) && !(Drives[i] & DRIVE_NO_MEDIUM) && DriveTypes[i] != 'D';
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
    req.drives[slot][fill[slot]++] = static_cast<CHAR>('A' + i);
  }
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

bool BuildRequest(const std::string& text, DvxRequest& req, std::string& error) {
  std::string pattern = text;
  req.envListMode = false;
  if (!pattern.empty() && pattern[0] == '%') {
    std::string first;
    if (!ExpandEnvPattern(pattern, req.envList, req.envFilter) ||
        !NextListEntry(req.envList, first)) {
      error = "the environment path list has no usable entry";
      return false;
    }
    if (first[0] == '\\') first.erase(0, 1);
    pattern = first;
    if (!req.envFilter.empty()) {
      if (req.envFilter[0] != '\\') pattern += '\\';
      pattern += req.envFilter;
    }
    req.envListMode = true;
  }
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
  if (colons == 1) {
    size_t at = pattern.find(':');
    std::string letters = pattern.substr(0, at);
    pattern.erase(0, at + 1);
    bool all = letters.find('*') != std::string::npos;
    for (size_t i = 0; i < kDriveCount; ++i) selected[i] = all;
    for (char c : letters) {
      int u = std::toupper(static_cast<unsigned char>(c));
      if (u >= 'A' && u <= 'Z') selected[u - 'A'] = !all;
    }
  } else {
    ULONG current = 0, map = 0;
    DosQueryCurrentDisk(&current, &map);
    if (current >= 1 && current <= kDriveCount) selected[current - 1] = true;
  }
  if (pattern.empty()) {
    error = "the pattern is empty";
    return false;
  }
  SplitDirectory(pattern, req.dir);
  if (pattern == "*.*") pattern = "*";
  req.pattern = pattern;
  for (auto& d : req.drives) d[0] = '\0';
  Spread(selected, req);
  bool any = false;
  for (auto& d : req.drives) any = any || d[0] != '\0';
  if (!any) {
    error = GetMsgString(1005);
    return false;
  }
  if (req.pattern.empty()) {
    error = "the pattern is empty";
    return false;
  }
  return true;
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
    for (auto& d : req.drives) d[0] = '\0';
    req.drives[0][0] = static_cast<CHAR>(letter);
    req.drives[0][1] = '\0';
    req.dir = dir;
    req.pattern = pattern;
    return true;
  }
  return false;
}
