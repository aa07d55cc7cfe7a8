// Adding the installation directory to PATH and LIBPATH of CONFIG.SYS, and
// the restart through SETBOOT. The edited file is written beside CONFIG.SYS,
// read back and only then put in its place, so a failed write never leaves
// CONFIG.SYS cut.
#include <os2.h>

#include <cstdio>
#include <string>
#include <vector>

#include "install.h"

namespace {

// Edits CONFIG.SYS by way of a backup: the caller gets a free name from ConfigBackupName and makes
// the copy, then DoConfigSys reads that copy, passes its lines through EditLine and Extend and
// swaps the result in. Extend sets the shared ConFigChanged once it has lengthened a statement,
// and the wizard later offers the restart only if that flag is set. ConfigLibPath reads the live
// file instead, to tell where installed libraries may lie. SetBoot hands the boot drive to
// SETBOOT.
constexpr size_t kMaxStatement = 1023;

// Folds a to z only; other bytes, accented letters among them, compare as they are.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Position of word in line at or after from, without regard to case.
size_t FindNoCase(const std::string& line, const std::string& word, size_t from = 0) {
  // The bound is a sum because line.size() - word.size() would wrap for a line shorter than word.
  // Such a line, or a from past the end, gives npos.
  for (size_t i = from; i + word.size() <= line.size(); ++i) {
    size_t n = 0;
    while (n < word.size() && Upper(line[i + n]) == Upper(word[n])) ++n;
    if (n == word.size()) return i;
  }
  return std::string::npos;
}

// Cutting line to the length of word leaves position 0 as the one possible match and spares a
// search of the rest.
bool StartsNoCase(const std::string& line, const std::string& word) {
  return FindNoCase(line.substr(0, word.size()), word) == 0;
}

std::string Canonical(std::string entry) {
  size_t b = entry.find_first_not_of(" \t");
  size_t e = entry.find_last_not_of(" \t");
  entry = b == std::string::npos ? "" : entry.substr(b, e - b + 1);
  while (entry.size() > 3 && (entry.back() == '\\' || entry.back() == '/')) entry.pop_back();
  for (char& c : entry) c = Upper(c);
  return entry;
}

// False when the file cannot be opened and also when reading breaks off; data may then hold only
// the first part.
bool ReadWhole(PCSZ pszName, std::string& data) {
  HFILE hf = 0;
  ULONG action = 0;
  if (DosOpen(pszName, &hf, &action, 0, FILE_NORMAL,
              OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
              OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE | OPEN_FLAGS_FAIL_ON_ERROR,
              nullptr) != NO_ERROR)
    return false;
  data.clear();
  char buf[8192];
  ULONG got = 0;
  // DosRead reports the end of the file as NO_ERROR with no bytes, so got ends the loop and rc
  // tells a full read from a broken one.
  APIRET rc;
  while ((rc = DosRead(hf, buf, sizeof buf, &got)) == NO_ERROR && got > 0) data.append(buf, got);
  DosClose(hf);
  return rc == NO_ERROR;
}

// Extends one statement of line, whose value begins at value, by dir.
void Extend(std::string& line, size_t value, PCSZ pszDir, const char* what, ULONG idTooLong) {
  // A directory already listed leaves the line and ConFigChanged alone, so installing again
  // neither adds it twice nor asks for a restart.
  if (PathListHas(line.substr(value), pszDir)) {
    WriteLog(std::string("path in ") + what + " present");
    return;
  }
  if (line.size() + std::string(pszDir).size() > kMaxStatement) {
    WriteLog(std::string(what) + " statement is too long");
    // The title needs its own buffer: GetMsgString below returns the one shared buffer, and a
    // second text fetched that way would overwrite the first.
    CHAR szTitle[kMsgSize];
    GetString(1016, sizeof szTitle, szTitle);
    MyMessageRoutine(HWND_DESKTOP, hwndFrame, GetMsgString(idTooLong), szTitle, MB_OK | MB_WARNING);
    return;
  }
  // Closes the last entry before adding: "PATH=C:\OS2" and "D:\Delvix" give
  // "PATH=C:\OS2;D:\Delvix;". A line that ends in ';' gets no second one.
  if (line.empty() || line.back() != ';') line += ';';
  line += std::string(pszDir) + ";";
  WriteLog(std::string("Added '") + pszDir + "' To " + what);
  ConFigChanged = TRUE;
}

void EditLine(std::string& line, PCSZ pszLibDir, PCSZ pszPathDir) {
  // A SET statement: "SET " at the start or " SET " further on, then " PATH=".
  size_t j = StartsNoCase(line, "SET ") ? 0 : FindNoCase(line, " SET ", 1);
  if (j != std::string::npos) {
    // The leading space keeps "SET DPATH=" from matching. In "SET PATH=C:\OS2" j is 0 and k is 3,
    // the space after SET, so the value begins at k + 6 = 9.
    size_t k = FindNoCase(line, " PATH=", j);
    if (k != std::string::npos) {
      WriteLog("PATH statement found");
      WriteLog(line);
      Extend(line, k + 6, pszPathDir, "PATH", 1034);
    }
  }
  // LIBPATH is a statement without SET, so it is looked for at the first non-blank character, then
  // further on behind a space.
  size_t start = line.find_first_not_of(" \t");
  size_t l = start != std::string::npos && StartsNoCase(line.substr(start), "LIBPATH=")
                 ? start
                 : FindNoCase(line, " LIBPATH=", 1);
  if (l != std::string::npos) {
    WriteLog("LIBPATH FOUND");
    // l stands on the L or on the space before it, depending on the search that found it; looking
    // up '=' serves both.
    Extend(line, line.find('=', l) + 1, pszLibDir, "LIBPATH", 1035);
  }
}

bool WriteWhole(PCSZ pszName, const std::string& data) {
  HFILE hf = 0;
  ULONG action = 0;
  if (DosOpen(pszName, &hf, &action, 0, FILE_ARCHIVED,
              OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
              OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYWRITE | OPEN_FLAGS_FAIL_ON_ERROR,
              nullptr) != NO_ERROR) {
    WriteLog(std::string("Could not open ") + pszName);
    return false;
  }
  ULONG written = 0;
  APIRET rc = DosWrite(hf, data.data(), static_cast<ULONG>(data.size()), &written);
  // A full disk can give NO_ERROR with fewer bytes written, so the count is compared as well.
  bool ok = rc == NO_ERROR && written == data.size();
  if (DosClose(hf) == NO_ERROR)
    WriteLog(std::string("Closed ") + pszName);
  else
    ok = false;
  return ok;
}

}  // namespace

bool PathListHas(const std::string& list, const std::string& dir) {
  std::string want = Canonical(dir);
  // An empty name would equal the empty entry behind a trailing ';' and so seem present.
  if (want.empty()) return false;
  size_t from = 0;
  for (;;) {
    size_t semi = list.find(';', from);
    // Without a further ';' the length semi - from is far too large, and substr cuts it at the end
    // of list.
    if (Canonical(list.substr(from, semi - from)) == want) return true;
    if (semi == std::string::npos) return false;
    from = semi + 1;
  }
}

// The new contents come from pszBackup alone, so it must be a fresh copy of pszConfig; changes
// made to pszConfig since then would be lost. Returns 0, or -1 when a file could not be read,
// written or swapped.
int DoConfigSys(PCSZ pszConfig, PCSZ pszBackup, PCSZ pszLibDir, PCSZ pszPathDir) {
  std::string old;
  if (!ReadWhole(pszBackup, old)) {
    WriteLog(std::string("Could not open ") + pszBackup);
    return -1;
  }
  WriteLog(std::string("Closed ") + pszBackup);
  // Each line keeps its own line end; a last line without one stays so.
  std::string edited;
  for (size_t at = 0; at < old.size();) {
    size_t nl = old.find('\n', at);
    size_t end = nl == std::string::npos ? old.size() : nl + 1;
    // text ends up behind the last character before the line end: for "A\r\n" at 0, end is 3 and
    // text is 1. EditLine thus appends in front of CR LF, and the line end is added unchanged
    // after it.
    size_t text = end;
    if (text > at && old[text - 1] == '\n') --text;
    if (text > at && old[text - 1] == '\r') --text;
    std::string line = old.substr(at, text - at);
    EditLine(line, pszLibDir, pszPathDir);
    edited += line;
    edited.append(old, text, end - text);
    at = end;
  }
  std::string fresh = std::string(pszConfig) + ".new";
  std::string check;
  if (!WriteWhole(fresh.c_str(), edited) || !ReadWhole(fresh.c_str(), check) || check != edited) {
    // Up to here CONFIG.SYS is untouched, so removing the new file is all the cleanup needed.
    DosDelete(fresh.c_str());
    return -1;
  }
  // CONFIG.SYS is replaced only by a file that was read back whole; should
  // the rename fail, the backup is put back in its place.
  // The file keeps the name it had, in its own case.
  std::string name = pszConfig;
  HDIR hdir = HDIR_CREATE;
  FILEFINDBUF3 ffb{};
  ULONG count = 1;
  if (DosFindFirst(pszConfig, &hdir,
                   FILE_NORMAL | FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED, &ffb,
                   sizeof ffb, &count, FIL_STANDARD) == NO_ERROR) {
    DosFindClose(hdir);
    // Keeps the part up to the last backslash or colon: "C:\Config.sys" found as "CONFIG.SYS"
    // gives "C:\CONFIG.SYS".
    name = name.substr(0, name.find_last_of("\\:") + 1) + ffb.achName;
  }
  PCSZ szName = name.c_str();
  // DosMove does not replace an existing file, so the old one has to go first.
  DosDelete(szName);
  if (DosMove(fresh.c_str(), szName) != NO_ERROR) {
    DosCopy(pszBackup, pszConfig, DCPY_EXISTING);
    DosDelete(fresh.c_str());
    return -1;
  }
  return 0;
}

// Entries keep their case and any trailing backslash. The result is empty when the file cannot be
// read or has no LIBPATH.
std::vector<std::string> ConfigLibPath() {
  std::vector<std::string> dirs;
  CHAR szConfig[16];
  std::snprintf(szConfig, sizeof szConfig, "%c:\\Config.sys", BootDriveLetter());
  std::string data;
  if (!ReadWhole(szConfig, data)) return dirs;
  std::string value;
  for (size_t at = 0; at < data.size();) {
    size_t nl = data.find('\n', at);
    std::string line = data.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    at = nl == std::string::npos ? data.size() : nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start != std::string::npos && StartsNoCase(line.substr(start), "LIBPATH="))
      value = line.substr(line.find('=', start) + 1);  // the last statement counts
  }
  for (size_t from = 0; from <= value.size();) {
    size_t semi = value.find(';', from);
    std::string entry =
        value.substr(from, semi == std::string::npos ? std::string::npos : semi - from);
    size_t b = entry.find_first_not_of(" \t"), e = entry.find_last_not_of(" \t");
    // Blank entries are dropped, so no returned string is empty; FindInstalledLfaccess relies on
    // this when it calls dir.back().
    if (b != std::string::npos) dirs.push_back(entry.substr(b, e - b + 1));
    if (semi == std::string::npos) break;
    from = semi + 1;
  }
  return dirs;
}

CHAR BootDriveLetter() {
  // Drives count from 1 for A, so the preset 3 stands for C should the query fail: 3 + 64 = 67,
  // 'C'.
  ULONG drive = 3;
  DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &drive, sizeof drive);
  return static_cast<CHAR>(drive + 64);
}

// Only finds the name and does not create the file.
bool ConfigBackupName(CHAR chBoot, PSZ pszBackup, ULONG cbBackup) {
  for (int i = 0; i < 200; ++i) {
    std::snprintf(pszBackup, cbBackup, "%c:\\Config.%03i", chBoot, i);
    if (!IsFilePresentLocal(pszBackup)) return true;
  }
  return false;
}

APIRET SetBoot(CHAR chDrive) {
  // "cmd.exe" NUL " /C SETBOOT /IBD:d" NUL NUL
  std::string args = "cmd.exe";
  // The NULs are appended as characters, because a string literal would be taken only up to its
  // first NUL.
  args += '\0';
  args += " /C SETBOOT /IBD:";
  args += chDrive;
  args += '\0';
  args += '\0';
  CHAR szFail[kPathSize] = "";
  RESULTCODES res{};
  return DosExecPgm(szFail, sizeof szFail, EXEC_SYNC, args.c_str(), nullptr, &res, "cmd.exe");
}
