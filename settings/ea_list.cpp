/*
 * Moves extended-attribute names between a list box and a text file, and fills a second box with
 * environment names. ReadList takes the whole file into memory before it splits it into names;
 * WriteList reads the names back out of the list box, which is the working copy between the two.
 * GetEnvPaths stands apart and shares only the sorted insertion.
 */
#include "settings/ea_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "settings/lang_text.h"

namespace {

constexpr ULONG kNoneEntryText = 1112;
constexpr ULONG kEnvNameBox = 529;
constexpr const char* kHeader[] = {
    "# This file supplies a list of EA's that can be used in Delvix.",
    "# Any text except that begins with a '#' is considered as comment and is ignored",
    "# A line should contain only one EA and no trailing spaces ",
    "# This file may be freely extended to a maxium of 32764 lines containing Extended "
    "Attributes.",
    "# Note SEA's (Standard extended attributes) always begin with a '.'",
};

void InsertSorted(HWND list, PCSZ text) {
  WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP((PVOID)text));
}

bool WriteText(HFILE file, const std::string& text) {
  ULONG written = 0;
  // DosWrite can return NO_ERROR and still write fewer bytes, as on a full disk, so the count is
  // compared too.
  return DosWrite(file, text.data(), static_cast<ULONG>(text.size()), &written) == NO_ERROR &&
         written == text.size();
}

}  // namespace

ULONG ReadList(PCSZ path, HWND hwndList) {
  InsertSorted(hwndList, GetMsgString(kNoneEntryText));
  HFILE file = 0;
  ULONG action = 0;
  if (DosOpen(path, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
              OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, nullptr) != NO_ERROR)
    return 0;
  std::string text;
  CHAR block[4096];
  ULONG got = 0;
  APIRET rc = NO_ERROR;
  while ((rc = DosRead(file, block, sizeof block, &got)) == NO_ERROR && got > 0)
    text.append(block, got);
  // The file is closed before rc is tested, so a failed read releases the handle too and returns
  // before any name from the file is inserted.
  bool closed = DosClose(file) == NO_ERROR;
  if (rc != NO_ERROR) return 0;
  size_t at = 0;
  while (at < text.size()) {
    // One read takes at most 127 characters, the line end included.
    size_t end = text.find('\n', at);
    size_t lineEnd = end == std::string::npos ? text.size() : end + 1;
    // A line of 300 characters gives pieces of 127, 127 and 46; only the last carries the line end
    // that is stripped below.
    size_t take = std::min<size_t>(lineEnd - at, kEaNameRead);
    std::string line = text.substr(at, take);
    at += take;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '#') continue;
    InsertSorted(hwndList, line.c_str());
  }
  return closed ? 1 : 0;
}

ULONG WriteList(PCSZ path, HWND hwndList) {
  HFILE file = 0;
  ULONG action = 0;
  if (DosOpen(path, &file, &action, 0, FILE_NORMAL,
              OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
              OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREADWRITE, nullptr) != NO_ERROR)
    return 0;
  bool ok = true;
  for (const char* line : kHeader) ok = ok && WriteText(file, std::string(line) + "\r\n");
  LONG n = SHORT1FROMMR(WinSendMsg(hwndList, LM_QUERYITEMCOUNT, 0, 0));
  for (LONG i = 0; ok && i < n; ++i) {
    CHAR name[kEaNameRead + 1] = "";
    WinSendMsg(hwndList, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof name), MPFROMP(name));
    // ReadList inserts text 1112 by itself, so such entries are not written as names.
    if (name[0] == ' ' && name[1] == '(') continue;
    ok = WriteText(file, std::string(name) + "\r\n");
  }
  // The close runs after a failed write as well, and its own failure turns the result into 0.
  if (DosClose(file) != NO_ERROR) ok = false;
  return ok ? 1 : 0;
}

ULONG GetEnvPaths(PCSZ const* env, HWND hwndDialog) {
  HWND box = WinWindowFromID(hwndDialog, kEnvNameBox);
  CHAR entry[kEaNameRead + 1];
  for (; env && *env; ++env) {
    PCSZ equals = std::strchr(*env, '=');
    // "PATH=C:\OS2" passes and gives "%PATH%"; "PROMPT=$p" does not. Testing equals[1] first keeps
    // equals[2] inside the string when the value is empty.
    if (!equals || !equals[1] || equals[2] != ':') continue;
    // Names beyond the entry's room are cut.
    std::snprintf(entry, sizeof entry, "%%%.*s%%", static_cast<int>(equals - *env), *env);
    InsertSorted(box, entry);
  }
  // LIBPATH is a CONFIG.SYS statement and no environment variable on OS/2, so the loop would not
  // find it.
  InsertSorted(box, "%LIBPATH%");
  return 0;
}
