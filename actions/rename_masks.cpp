// Wildcard renaming and the column masks of the rename dialog.
#include "actions/rename_masks.h"

#include <cstring>
#include <string>

// Builds a new name from C strings in separate steps: a wildcard pattern merged with the old name,
// columns dropped, columns inserted. The two steps that can lengthen text assemble it in a
// std::string and copy it only when it fits with its terminator; dropping only shortens, so it
// works in place. A mask fresh from FillMask changes nothing in either column step.
BOOL DoWildCards(PSZ out, ULONG cbOut, PCSZ directory, PCSZ name, PCSZ pattern) {
  std::string result = directory;
  const size_t nameLength = std::strlen(name);
  size_t at = 0;  // position in the old name
  const size_t start = std::strlen(directory);
  const size_t patternLength = std::strlen(pattern);
  for (size_t i = start; i < patternLength; ++i) {
    CHAR c = pattern[i];
    if (c == '?') {
      if (at < nameLength) result += name[at];
      ++at;
    } else if (c == '*') {
      while (i + 1 < patternLength && (pattern[i + 1] == '*' || pattern[i + 1] == '?')) ++i;
      // A trailing star gets '\0', which no name character equals, so it takes the whole rest.
      // Name "report.txt" with "*.bak": the star copies "report" and stops at the dot, giving
      // "report.bak".
      CHAR stop = i + 1 < patternLength ? pattern[i + 1] : '\0';
      while (at < nameLength && name[at] != stop) result += name[at++];
    } else {
      result += c;
      ++at;
    }
  }
  if (result.size() >= cbOut) {
    if (cbOut) out[0] = '\0';
    return FALSE;
  }
  std::memcpy(out, result.c_str(), result.size() + 1);
  return TRUE;
}

void DoRemoveColumns(PSZ text, PCSZ mask) {
  // keep never passes i, so no unread character is overwritten.
  size_t keep = 0, i = 0;
  for (; text[i] != '\0' && mask[i] != '\0'; ++i)
    if (mask[i] != '-') text[keep++] = text[i];
  // Beyond the end of the mask the text stays as it is.
  for (; text[i] != '\0'; ++i) text[keep++] = text[i];
  text[keep] = '\0';
}

BOOL DoInsertColumns(PSZ text, ULONG cbText, PCSZ mask) {
  std::string result;
  size_t at = 0;
  const size_t length = std::strlen(text);
  for (size_t i = 0; mask[i] != '\0'; ++i) {
    if (mask[i] == ' ' || mask[i] == kMaskFixed) {
      if (at < length) result += text[at++];
    } else {
      result += mask[i];
    }
  }
  // at never exceeds length, so this appends the untouched tail or nothing: "abc" with mask " X"
  // gives "aXbc".
  result.append(text + at);
  if (result.size() >= cbText) return FALSE;
  std::memcpy(text, result.c_str(), result.size() + 1);
  return TRUE;
}

void FillMask(PSZ mask, ULONG cbMask, ULONG fixedColumns) {
  // Without this, cbMask - 1 would wrap to a huge length.
  if (cbMask == 0) return;
  ULONG length = kMaskLength < cbMask - 1 ? kMaskLength : cbMask - 1;
  for (ULONG i = 0; i < length; ++i) mask[i] = i < fixedColumns ? kMaskFixed : ' ';
  mask[length] = '\0';
}
