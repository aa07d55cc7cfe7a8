/*
 * Has unzip extract single archive members below the temporary directory and works out where each
 * copy lands. The directory name depends on the archive path alone, so members of one archive
 * share a directory. Both extraction functions write that name to dirName, and the caller passes
 * it on to ExtractedMemberPath to find the copy. Each runs unzip either in this process or as a
 * command; only ExtractZipMember looks at CancelFlag.
 */
#include "search/zipextract.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "search/md5.h"
#include "search/search_state.h"
#include "search/unzip_module.h"
#include "search/zipcommand.h"
#include "settings/settings_store.h"

namespace {

// NameTempDir as a directory prefix: the settings notebook may leave a
// trailing backslash on it, which must not double.
std::string TempDirPrefix() {
  // The length is bounded by the array, so a text that fills NameTempDir without a terminator is
  // not read past its end.
  std::string dir(NameTempDir, strnlen(NameTempDir, sizeof NameTempDir));
  if (dir.empty() || dir.back() != '\\') dir += '\\';
  return dir;
}

}  // namespace

void CreateTmpDirName(PSZ text) {
  MD5CONTEXT context;
  MD5Init(&context);
  // The path is hashed byte for byte, so the same path in another letter case gives another
  // directory.
  MD5Update(&context, reinterpret_cast<const UCHAR*>(text), std::strlen(text));
  UCHAR d[MD5_DIGEST_SIZE];
  MD5Final(d, &context);
  std::snprintf(text, TMPDIRNAME_SIZE,
                "Tmp%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X", d[0], d[1],
                d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11], d[12], d[13], d[14],
                d[15]);
}

namespace {

// The archive's extraction directory; its name goes to dirName.
std::string ExtractionDir(PCSZ archivePath, PSZ dirName) {
  CHAR name[CCHMAXPATH];
  std::snprintf(name, sizeof name, "%s", archivePath);  // CCHMAXPATH holds every path
  CreateTmpDirName(name);
  std::memcpy(dirName, name, TMPDIRNAME_SIZE);
  return TempDirPrefix() + name;
}

// The extraction's command line; the directory name goes to dirName.
std::string ExtractionTail(PCSZ archivePath, PCSZ memberPath, PSZ dirName) {
  return CmdQuote(szUnZipPath) + " -d " + CmdQuote(ExtractionDir(archivePath, dirName)) + " " +
         CmdQuote(archivePath) + " " + CmdQuote(memberPath);
}

}  // namespace

APIRET ExtractZipFile(PCSZ archivePath, PCSZ memberPath, PSZ dirName) {
  try {
    if (UnzipRunsInProcess()) {
      UnzipExtractInProcess(ExtractionDir(archivePath, dirName).c_str(), archivePath, memberPath,
                            FALSE);
      return NO_ERROR;
    }
    RESULTCODES res{};
    // Blocks until the command has ended.
    return RunCmd(ExtractionTail(archivePath, memberPath, dirName), EXEC_SYNC, &res);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

BOOL ExtractZipMember(PCSZ archivePath, PCSZ memberPath, PSZ dirName, APIRET* startRc,
                      ULONG* unzipCode) {
  *unzipCode = 0;
  *startRc = NO_ERROR;
  try {
    if (UnzipRunsInProcess()) {
      *unzipCode = UnzipExtractInProcess(ExtractionDir(archivePath, dirName).c_str(), archivePath,
                                         memberPath, TRUE);
      // A cancel that arrives just after the member came out counts as a cancel too.
      return CancelFlag ? FALSE : TRUE;
    }
    if (RunCmdUntilCancel(ExtractionTail(archivePath, memberPath, dirName), startRc, unzipCode))
      return TRUE;
    // RunCmdUntilCancel returns FALSE for a cancel and for a failed start alike; only *startRc
    // tells them apart.
    return *startRc != NO_ERROR;  // not started: no cancel
  } catch (const std::bad_alloc&) {
    *startRc = ERROR_NOT_ENOUGH_MEMORY;
    return TRUE;
  }
}

// For example "C:\a\..\b/c.txt" becomes a\b\c.txt below the directory: ".." is dropped, not
// resolved against "a".
BOOL ExtractedMemberPath(PCSZ dirName, PCSZ memberPath, PSZ out) try {
  std::string path = TempDirPrefix() + dirName;
  const std::string member = memberPath;
  bool first = true, any = false;
  // The last part sets start to size + 1, which ends the loop; a trailing separator gives one
  // more, empty part, which is skipped.
  for (size_t start = 0; start <= member.size();) {
    size_t end = member.find_first_of("\\/", start);
    if (end == std::string::npos) end = member.size();
    const std::string part = member.substr(start, end - start);
    const bool drive = first && part.size() == 2 && part[1] == ':';
    first = false;
    start = end + 1;
    if (part.empty() || part == "." || part == ".." || drive) continue;
    path += '\\';
    path += part;
    any = true;
  }
  // A length equal to CCHMAXPATH is refused as well, since the terminator needs a byte.
  if (!any || path.size() >= CCHMAXPATH) return FALSE;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return TRUE;
} catch (const std::bad_alloc&) {
  return FALSE;
}

void strchrrep(PSZ text, CHAR oldChar, CHAR newChar) {
  for (; *text; ++text)
    if (*text == oldChar) *text = newChar;
}
