// The listing runs asynchronously so that a cancel can end it: unzip may take
// long on a large archive or a slow drive, and the search must stop at once.
// Hits and questions go to the receiver one at a time (search/handshake.cpp),
// after the walker has sent its batch; the walker has paused the slot's
// watchdog around the archive.
#include "search/zipsearch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "search/fileopen.h"
#include "search/handshake.h"
#include "search/instance_tempdir.h"
#include "search/messages.h"
#include "search/predicates.h"
#include "search/search_state.h"
#include "search/search_threads.h"
#include "search/textsearch.h"
#include "search/unzip_module.h"
#include "search/zipcommand.h"
#include "search/zipextract.h"
#include "search/ziplisting.h"
#include "settings/lang_text.h"
#include "settings/settings_store.h"

namespace {

// Internal error codes the receiver turns into the program's end.
constexpr ULONG kFatalNoCommandProcessor = 398;
constexpr ULONG kFatalCloseAfterCancel = 18434;
constexpr ULONG kFatalDeleteAfterCancel = 18439;
constexpr ULONG kFatalDeleteListing = 18587;

constexpr ULONG kUnzipTryAgain = 255;  // unzip's "busy": run it once more
constexpr ULONG kUnzipEncrypted = 82;  // only encrypted members, not decrypted
constexpr ULONG kListingBlock = 512;
constexpr ULONG kDeleteRetries = 4;

// snprintf into a buffer of size bytes; false when the text would not fit.
template <typename... Args>
bool FormatText(PSZ out, size_t size, const char* format, Args... args) {
  int n = std::snprintf(out, size, format, args...);
  return n >= 0 && static_cast<size_t>(n) < size;
}

[[noreturn]] void EndWithFatalCode(HWND hwnd, ULONG code) {
  PostMsg(hwnd, UM_FATALCODE, MPFROMLONG(code), 0);
  DosExit(EXIT_THREAD, 0);
  for (;;) DosSleep(SEM_INDEFINITE_WAIT);  // DosExit does not come back on a worker thread
}

// The listing file's handle, closed on every way out that did not close it.
struct ListingHandle {
  HFILE hf = 0;
  APIRET Close() {
    APIRET rc = hf ? DosClose(hf) : NO_ERROR;
    hf = 0;
    return rc;
  }
  ~ListingHandle() { Close(); }
};

// Deletes the listing file; a file still in use by a process that is about
// to end is tried again a few times.
APIRET DeleteListing(PCSZ listingFile) {
  APIRET rc = DosDelete(listingFile);
  for (ULONG i = 0; rc == ERROR_SHARING_VIOLATION && i < kDeleteRetries; ++i) {
    DosSleep(100);
    rc = DosDelete(listingFile);
  }
  return rc;
}

// What one archive has already reported, so that a hundred encrypted
// members or a full disk give one box, not a hundred.
struct ArchiveNotes {
  bool warned = false;
  bool failed = false;
};

// Extracts the member, searches its copy for SearchText and deletes the
// copy. An encrypted member (unzip 82) is skipped with a warning, a failed
// extraction with unzip's error, each once per archive and each unless
// switched off. FALSE when the search was cancelled meanwhile.
BOOL MemberHasText(HWND hwnd, PCSZ dirPath, PCSZ name, PCSZ memberPath, LONG ignoreCase,
                   ArchiveNotes& notes, BOOL* found) {
  *found = FALSE;
  CHAR archivePath[CCHMAXPATH];
  CHAR dirName[TMPDIRNAME_SIZE];
  CHAR extracted[CCHMAXPATH];
  if (!FormatText(archivePath, sizeof archivePath, "%s%s", dirPath, name)) return TRUE;
  APIRET startRc = NO_ERROR;
  ULONG code = 0;
  if (!ExtractZipMember(archivePath, memberPath, dirName, &startRc, &code)) return FALSE;
  if (startRc != NO_ERROR) EndWithFatalCode(hwnd, kFatalNoCommandProcessor);
  // Texts below are only shown: snprintf cuts them if a path is ever that long.
  CHAR text[3 * CCHMAXPATH];
  if (code == kUnzipEncrypted) {
    if (!UnzipNoWarnings && !notes.warned) {
      notes.warned = true;
      std::snprintf(text, sizeof text, "Warning:  skipping: %s  encrypted\r\n'%s%s'", memberPath,
                    dirPath, name);
      AskReceiver(hwnd, UM_WARNINGTEXT, text);
    }
    return TRUE;
  }
  if (code >= 2) {
    if (!UnzipNoErrors && !notes.failed) {
      notes.failed = true;
      std::snprintf(text, sizeof text, "Error '%i' with ZIP file '%s\\%s'", static_cast<int>(code),
                    dirPath, name);
      AskReceiver(hwnd, UM_ERRORTEXT, text);
    }
    if (ExtractedMemberPath(dirName, memberPath, extracted)) DosForceDelete(extracted);
    return TRUE;
  }
  if (!ExtractedMemberPath(dirName, memberPath, extracted)) return TRUE;
  *found = TextInFile(extracted, ignoreCase) ? TRUE : FALSE;
  // The copy is needed for this one test only: kept, a large member or many
  // of them would fill the disk in a single search.
  DosForceDelete(extracted);
  return TRUE;
}

// One entry line of the listing: tests the member and hands it on. FALSE
// when the search was cancelled (the listing is then closed and deleted).
BOOL TakeEntry(HWND hwnd, const SearchCriteria* crit, PCSZ pattern, PCSZ dirPath, PCSZ name,
               PCSZ listingFile, ListingHandle& listing, ZIPENTRY& entry, ArchiveNotes& notes) {
  if (CancelFlag) {
    if (listing.Close() != NO_ERROR) EndWithFatalCode(hwnd, kFatalCloseAfterCancel);
    if (DosDelete(listingFile) != NO_ERROR) EndWithFatalCode(hwnd, kFatalDeleteAfterCancel);
    return FALSE;
  }
  // Directories are never hits, as in the walker; a member path beyond the
  // platform limit cannot be shown or extracted and is passed over.
  if (entry.directory || entry.pathTooLong || entry.path[0] == '\0') return TRUE;
  PCSZ slash = std::strrchr(entry.path, '/');
  PCSZ baseName = slash ? slash + 1 : entry.path;
  HitRecord rec;
  ZipEntryToRecord(&entry, &rec);
  if (!MeetsCriteria(baseName, crit, pattern, hwnd, &rec)) return TRUE;
  strchrrep(entry.path, '/', '\\');
  CHAR line[RESULTLINE_SIZE];
  if (!FormatText(line, sizeof line, "%s%s\\%s%s", dirPath, name, entry.path, MARKER_ZIPMEMBER))
    return TRUE;  // beyond the limit of a result line: not reported
  if (SearchText[0] != '\0') {
    BOOL found = FALSE;
    if (!MemberHasText(hwnd, dirPath, name, entry.path, (crit->flags & SCF_IGNORECASE) ? 1 : 0,
                       notes, &found)) {
      listing.Close();  // cancelled: the listing goes with the archive
      DosDelete(listingFile);
      return FALSE;
    }
    if (!found) return TRUE;
  }
  // The record's name field carries the line as far as it holds.
  const size_t shown = std::min(std::strlen(line), sizeof rec.achName - 1);
  std::memcpy(rec.achName, line, shown);
  rec.achName[shown] = '\0';
  rec.cchName = static_cast<UCHAR>(std::min<size_t>(shown, 255));
  HandOverHit(hwnd, &rec, line);
  return TRUE;
}

}  // namespace

LONG isarchieve(PCSZ name) {
  size_t n = std::strlen(name);
  if (n < 4) return 0;
  PCSZ ext = name + n - 4;
  return (ext[0] == '.' && (ext[1] | 0x20) == 'z' && (ext[2] | 0x20) == 'i' &&
          (ext[3] | 0x20) == 'p')
             ? 1
             : 0;
}

LONG LookInZip(PCSZ name, PCSZ pattern, const SearchCriteria* crit, HWND hwnd, PCSZ dirPath,
               PCSZ prefix) {
  CHAR archivePath[CCHMAXPATH];
  CHAR dirName[CCHMAXPATH];
  CHAR listingFile[CCHMAXPATH];
  if (!FormatText(archivePath, sizeof archivePath, "%s%s", dirPath, name)) return 0;
  std::memcpy(dirName, archivePath, sizeof dirName);
  CreateTmpDirName(dirName);
  // The listing goes to this program's own directory, so that another
  // running program listing the same archive never shares the file.
  PCSZ ownDir = InstanceTempDir()[0] != '\0' ? InstanceTempDir() : NameTempDir;
  if (!FormatText(listingFile, sizeof listingFile, "%s\\T%s", ownDir, dirName))
    return 0;  // the temporary directory is too deep for a listing file
  std::string tail;
  try {
    tail = CmdQuote(szUnZipPath) + " -Z -l " + CmdQuote(archivePath) + ">" + CmdQuote(listingFile);
  } catch (const std::bad_alloc&) {
    return 0;  // no memory for the command line: the archive is passed over
  }

  for (;;) {
    APIRET startRc = NO_ERROR;
    ULONG code = 0;
    if (UnzipRunsInProcess()) {
      code = UnzipListingInProcess(archivePath, listingFile);
    } else if (!RunCmdUntilCancel(tail, &startRc, &code)) {
      if (startRc != NO_ERROR) EndWithFatalCode(hwnd, kFatalNoCommandProcessor);
      DosDelete(listingFile);  // cancelled: the unzip tree has been ended
      return 0;
    }
    if (code == kUnzipTryAgain) {
      DosSleep(100);
      if (CancelFlag) {
        DosDelete(listingFile);
        return 0;
      }
      continue;
    }
    if (code <= 1) {
      if (code == 1) DosSleep(10);
      ExtractFileInfo(hwnd, crit, pattern, dirPath, name, listingFile, code, prefix);
      return 0;
    }
    if (!UnzipNoErrors) {
      CHAR text[2 * CCHMAXPATH];
      std::snprintf(text, sizeof text, "Error '%i' with ZIP file '%s\\%s'", static_cast<int>(code),
                    dirPath, name);  // cut if ever longer: it is only shown
      AskReceiver(hwnd, UM_ERRORTEXT, text);
      if (CancelFlag) DosDelete(listingFile);
    }
    // Otherwise the listing stays for the clean-up of the temporary directory.
    return 0;
  }
}

LONG ExtractFileInfo(HWND hwnd, const SearchCriteria* crit, PCSZ pattern, PCSZ dirPath, PCSZ name,
                     PCSZ listingFile, ULONG unzipCode, PCSZ) {
  // Texts below are only shown: snprintf cuts them if a path is ever that long.
  CHAR text[3 * CCHMAXPATH], codeText[kMsgStringSize];
  ListingHandle listing;
  listing.hf = LFileOpen(listingFile);
  if (!listing.hf) {
    ErrorCodeAsText(codeText, LGetLastFileError());
    std::snprintf(text, sizeof text, "%s\r\n'%s\r\n'%s'", GetMsgString(1049), listingFile,
                  codeText);
    AskReceiver(hwnd, UM_ERRORTEXT, text);
    return 0;
  }

  ZIPLISTING state;
  ZipListingInit(&state);
  ArchiveNotes notes;
  CHAR block[kListingBlock];
  ULONG blocks = 0;
  for (;;) {
    ULONG got = 0;
    APIRET rc = DosRead(listing.hf, block, sizeof block, &got);
    if (rc != NO_ERROR) {
      ErrorCodeAsText(codeText, rc);
      std::snprintf(text, sizeof text, "Read error '%s'\r\n,File= %s\r\n %i", codeText, listingFile,
                    static_cast<int>(blocks));
      AskReceiver(hwnd, UM_ERRORTEXT, text);
      return 0;
    }
    if (got == 0) break;
    ++blocks;
    for (ULONG i = 0; i < got; ++i) {
      ULONG event = ZipListingFeed(&state, block[i]);
      if (event == ZLE_ENTRY) {
        if (!TakeEntry(hwnd, crit, pattern, dirPath, name, listingFile, listing, state.entry,
                       notes))
          return 0;
      } else if (event == ZLE_TRAILER && unzipCode == 1 && !UnzipNoWarnings) {
        // A warning: shown once, and the rest of the archive is not reported.
        std::snprintf(text, sizeof text, "Warning:  %s\r\n'%s%s'", state.trailer, dirPath, name);
        AskReceiver(hwnd, UM_WARNINGTEXT, text);
        listing.Close();
        DosDelete(listingFile);
        return 0;
      }
    }
  }

  if (listing.Close() != NO_ERROR) {
    std::snprintf(text, sizeof text, "%s\r\n'%s", GetMsgString(1040), listingFile);
    AskReceiver(hwnd, UM_ERRORTEXT, text);
  }
  if (DeleteListing(listingFile) != NO_ERROR) EndWithFatalCode(hwnd, kFatalDeleteListing);
  return 0;
}

LONG LookInsideZipFile(PCSZ dirPath, PCSZ name, PCSZ memberPath, LONG ignoreCase) {
  CHAR archivePath[CCHMAXPATH];
  CHAR dirName[TMPDIRNAME_SIZE];
  CHAR extracted[CCHMAXPATH];
  if (!FormatText(archivePath, sizeof archivePath, "%s%s", dirPath, name)) return 0;
  ExtractZipFile(archivePath, memberPath, dirName);
  if (!ExtractedMemberPath(dirName, memberPath, extracted)) return 0;
  LONG found = TextInFile(extracted, ignoreCase);
  // The copy is needed for this one test only: kept, a large member or many
  // of them would fill the disk in a single search.
  DosForceDelete(extracted);
  return found;
}
