/*
 * Looks up fixed English texts in two constant tables, one keyed by text number and one by
 * platform return code. Both lookups scan from the top and end in a fallback string, so the result
 * is never null. The texts are literals: they stay valid for the whole run and must not be freed.
 */
#include "search/texts.h"

namespace {

struct Text {
  ULONG id;
  PCSZ text;
};

constexpr Text kTexts[] = {
    {1003, "The result list is full. The search was stopped."},
    {1004, "~Stop"},
    {1005, "No drive is selected for the search."},
    {1028, "~Search"},
    {1040, "Error while closing the file"},
    {1041, "The large-file library could not be loaded"},
    {1042, "The large-file library lacks a function"},
    {1049, "Cannot open the file"},
    {1055, "Cannot read the file's information"},
    {1069, "Cannot open the file to test its extended attributes: "},
    {1072, "Only one colon may separate the drive letters from the pattern."},
    {1102, "A backslash may not follow a semicolon in the pattern."},
    {1133, "The search seems to hang in thread"},
};

struct Code {
  APIRET rc;
  PCSZ text;
};

constexpr Code kCodes[] = {
    {ERROR_FILE_NOT_FOUND, "The file was not found."},
    {ERROR_PATH_NOT_FOUND, "The path was not found."},
    {ERROR_TOO_MANY_OPEN_FILES, "Too many files are open."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory."},
    {ERROR_NOT_READY, "The drive is not ready."},
    {ERROR_SHARING_VIOLATION, "The file is in use by another program."},
    {ERROR_LOCK_VIOLATION, "A part of the file is locked."},
    {ERROR_INVALID_PARAMETER, "A parameter is not valid."},
    {ERROR_FILENAME_EXCED_RANGE, "The file name is too long."},
    {ERROR_EAS_NOT_SUPPORTED, "The file system does not support extended attributes."},
};

}  // namespace

PCSZ GetMsgString(ULONG id) {
  // The first match wins, so a number entered twice would show only its upper text.
  for (const Text& t : kTexts)
    if (t.id == id) return t.text;
  return "";
}

PCSZ ErrorCodeAsText(APIRET rc) {
  for (const Code& c : kCodes)
    if (c.rc == rc) return c.text;
  // NO_ERROR has no entry either, so passing 0 also gives this sentence.
  return "The system reported an error.";
}
