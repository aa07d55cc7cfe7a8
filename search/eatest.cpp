// Names are compared exactly, as the file system reports them. The
// enumeration buffer is sized from the file's EA list size, so a file with
// many attributes is still enumerated whole.
#include "search/eatest.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "search/fileopen.h"
#include "search/largefile.h"
#include "search/messages.h"
#include "search/search_state.h"
#include "settings/lang_text.h"

namespace {

// The system swap file, written backwards: a reversed path that starts with
// it ends with the swap file's name.
constexpr char kSwapReversed[] = "tad.reppaws";

bool IsSwapFile(PCSZ path) {
  size_t n = std::strlen(path), k = sizeof kSwapReversed - 1;
  if (n < k) return false;
  for (size_t i = 0; i < k; ++i)
    if (std::tolower(static_cast<UCHAR>(path[n - 1 - i])) != kSwapReversed[i]) return false;
  return true;
}

// The EA list size of an open file, 0 when the query fails.
bool QueryListSize(HFILE hf, ULONG large, ULONG& cbList, PULONG rc) {
  if (large) {
    FILESTATUS4L fs{};
    *rc = DosQueryFileInfo(hf, FIL_QUERYEASIZEL, &fs, sizeof fs);
    cbList = fs.cbList;
  } else {
    FILESTATUS4 fs{};
    *rc = DosQueryFileInfo(hf, FIL_QUERYEASIZE, &fs, sizeof fs);
    cbList = fs.cbList;
  }
  return *rc == NO_ERROR;
}

// Enumerates the names into buffer; returns the count, or -1 on failure.
LONG EnumerateNames(HFILE hf, ULONG cbList, std::vector<BYTE>& buffer, PULONG rc) {
  buffer.assign(cbList < sizeof(DENA2) ? sizeof(DENA2) : cbList, 0);
  ULONG count = static_cast<ULONG>(-1);
  *rc = DosEnumAttribute(ENUMEA_REFTYPE_FHANDLE, &hf, 1, buffer.data(),
                         static_cast<ULONG>(buffer.size()), &count, ENUMEA_LEVEL_NO_VALUE);
  return *rc == NO_ERROR ? static_cast<LONG>(count) : -1;
}

// Opens for the EA tests: through the large-file library, or OpenFileInput.
HFILE OpenForEas(PULONG rc, ULONG large, PCSZ path, bool ask) {
  if (large && MyLFileOpen) {
    HFILE hf = MyLFileOpen(path, rc);
    if (*rc == NO_ERROR) return hf;
    if (ask && !IsSwapFile(path)) {
      CHAR shortPath[40];
      shortname(shortPath, path, 38);
      CHAR text[512], codeText[kMsgStringSize];
      ErrorCodeAsText(codeText, *rc);
      std::snprintf(text, sizeof text, "%s%s\n%s", GetMsgString(1069), codeText, shortPath);
      AskSearchReceiver(text);
    }
    return 0;
  }
  HFILE hf = 0;
  *rc = OpenFileInput(path, &hf, nullptr);
  return *rc == NO_ERROR ? hf : 0;
}

}  // namespace

void AskSearchReceiver(PCSZ text) {
  if (!hwndSearchReceiver || !TrigErr) return;
  // The text lives on this thread's stack until the receiver has answered.
  if (!WinPostMsg(hwndSearchReceiver, UM_ERRORTEXT, 0, MPFROMP(text))) return;
  DosWaitEventSem(TrigErr, SEM_INDEFINITE_WAIT);
  ULONG posts = 0;
  DosResetEventSem(TrigErr, &posts);
}

APIRET OpenFileInput(PCSZ path, PHFILE hf, PULONG size) {
  ULONG action = 0;
  APIRET rc = DosOpen(path, hf, &action, 0, FILE_NORMAL,
                      OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, nullptr);
  CHAR text[2 * CCHMAXPATH], codeText[kMsgStringSize];
  if (rc != NO_ERROR) {
    ErrorCodeAsText(codeText, rc);
    std::snprintf(text, sizeof text, "%s: %s\r\n\n'%s'", GetMsgString(1049), path, codeText);
    AskSearchReceiver(text);
    *hf = 0;
    return rc;
  }
  FILESTATUS4 fs{};
  rc = DosQueryFileInfo(*hf, FIL_QUERYEASIZE, &fs, sizeof fs);
  if (rc != NO_ERROR) {
    DosClose(*hf);
    *hf = 0;
    ErrorCodeAsText(codeText, rc);
    std::snprintf(text, sizeof text, "%s:%s\r\n%s", GetMsgString(1055), path, codeText);
    AskSearchReceiver(text);
    return rc;
  }
  if (size) *size = fs.cbFile;
  return NO_ERROR;
}

LONG IsEAinFilePresent(PULONG rc, ULONG large, PCSZ path, PCSZ name) {
  HFILE hf = OpenForEas(rc, large, path, true);
  if (hf == 0) return 0;
  ULONG cbList = 0;
  if (!QueryListSize(hf, large, cbList, rc)) {
    DosClose(hf);
    return 0;
  }
  std::vector<BYTE> buffer;
  LONG count = EnumerateNames(hf, cbList, buffer, rc);
  DosClose(hf);
  if (count <= 0) return 0;
  if (name[0] == '\0') return 1;
  ULONG offset = 0;
  while (count > 0) {
    if (offset + offsetof(DENA2, szName) >= buffer.size()) return 0;  // malformed list: not found
    const auto* rec = reinterpret_cast<const DENA2*>(buffer.data() + offset);
    if (offset + offsetof(DENA2, szName) + rec->cbName < buffer.size() &&
        std::strlen(name) == rec->cbName && std::memcmp(rec->szName, name, rec->cbName) == 0)
      return 1;
    --count;
    if (rec->oNextEntryOffset == 0) break;
    offset += rec->oNextEntryOffset;
  }
  return 0;
}

LONG IsEAPresent(PHFILE hf, PULONG rc, ULONG large, PCSZ path) {
  bool opened = false;
  HFILE file = *hf;
  if (file == 0) {
    file = OpenForEas(rc, large, path, false);
    if (file == 0) return 0;
    opened = true;
  }
  ULONG cbList = 0;
  LONG count = -1;
  std::vector<BYTE> buffer;
  if (QueryListSize(file, large, cbList, rc)) count = EnumerateNames(file, cbList, buffer, rc);
  if (opened) DosClose(file);
  return count > 0 ? 1 : 0;
}

void shortname(PSZ dest, PCSZ path, ULONG limit) {
  size_t n = std::strlen(path);
  if (limit < 15 || n < limit) {
    std::memcpy(dest, path, n + 1);
    return;
  }
  size_t out = 0;
  std::memcpy(dest, path, 3);
  out = 3;
  PCSZ first = std::strchr(path, '\\');
  PCSZ last = std::strrchr(path, '\\');
  if (first && first != last) {
    std::memcpy(dest + out, "...\\", 4);
    out += 4;
  }
  PCSZ comp = last ? last + 1 : path;
  size_t len = std::strlen(comp);
  if (len > limit - 7) {
    std::memcpy(dest + out, comp, limit - 10);
    out += limit - 10;
    std::memcpy(dest + out, "...", 3);
    out += 3;
  } else {
    std::memcpy(dest + out, comp, len);
    out += len;
  }
  dest[out] = '\0';
}

void getfilename(PSZ work, PCSZ path) {
  PCSZ last = std::strrchr(path, '\\');
  PCSZ comp = last ? last + 1 : path;
  size_t n = std::strlen(comp);
  if (n >= CCHMAXPATH) n = CCHMAXPATH - 1;  // a component never exceeds this; cut to be safe
  std::memcpy(work, comp, n);
  work[n] = '\0';
}
