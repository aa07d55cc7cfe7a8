#include "settings/lang_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "settings/lang_state.h"
#include "settings/msgbox.h"
#include "settings/settings_report.h"

namespace {

constexpr ULONG kMsgErrorLabel = 1043;  // "missing text no."
constexpr ULONG kMsgErrorLabelSize = 40;
constexpr ULONG kMsgErrorReason = 1126;  // why the module does not fit
constexpr ULONG kMsgErrorReasonSize = 80;
constexpr ULONG kMsgOkButton = 1137;  // the message box's own OK button
constexpr ULONG kMsgUnknownCode = 1010;
constexpr ULONG kMsgErrorCode = 1034;
constexpr ULONG kMsgCannotContinue = 1033;
constexpr ULONG kMsgInternalError = 1061;
constexpr ULONG kMsgInternalErrorEnd = 1062;

// One pair of buffers per thread: the four search threads and the copy thread
// fetch texts while the dialog does, and must not overwrite each other's.
thread_local CHAR MsgBuffer[kMsgStringSize];
thread_local CHAR MsgBufferNoTilde[kMsgStringSize];

// Loads id into a scratch buffer larger than any caller's, so that a text
// that would be cut at a character boundary is seen to be too long as well.
LONG LoadFull(ULONG id, PSZ scratch, LONG cbScratch) {
  return WinLoadString(hab, langhmod, id, cbScratch, scratch);
}

void CopyText(PSZ dest, ULONG cbDest, PCSZ src) {
  if (cbDest == 0) return;
  std::snprintf(dest, cbDest, "%s", src);  // cut at the buffer on purpose
}

struct CodeRange {
  APIRET first;
  APIRET last;
  ULONG firstId;
};

// Return codes and the message ids of their texts.
constexpr CodeRange kCodeTexts[] = {
    {1, 13, 2290},    {15, 17, 2303},   {19, 36, 2306},   {50, 72, 2324},   {80, 80, 2347},
    {108, 108, 2348}, {109, 109, 2349}, {110, 110, 2350}, {112, 112, 2351}, {206, 206, 2352},
    {231, 231, 2353}, {300, 300, 2355}, {301, 301, 2356},
};

void LangSettingsMessage(LHANDLE hwndOwner, ULONG idMsg, PCSZ pszFile, APIRET rc, ULONG flStyle) {
  CHAR message[kMsgStringSize];
  CopyText(message, sizeof message, GetMsgString(idMsg));
  ErrorMessage(hwndOwner, message, pszFile != nullptr ? pszFile : "", rc, flStyle);
}

}  // namespace

void GetString(ULONG id, ULONG cbBuffer, PSZ pszBuffer) {
  CHAR scratch[1024];
  LONG n = LoadFull(id, scratch, sizeof scratch);
  if (n <= 0 || cbBuffer == 0 || static_cast<ULONG>(n) >= cbBuffer - 1) msgerror(id);
  std::memcpy(pszBuffer, scratch, static_cast<size_t>(n) + 1);
}

PSZ GetMsgString(ULONG id) {
  GetString(id, kMsgStringSize, MsgBuffer);
  return MsgBuffer;
}

PSZ GetMsgStringNoTilde(ULONG id) {
  PCSZ in = GetMsgString(id);
  PSZ out = MsgBufferNoTilde;
  for (ULONG i = 0; in[i] != '\0'; ++i) {
    if (in[i] == '~') {
      if (in[i + 1] != '~') continue;  // a single mark goes
      ++i;                             // of "~~" the second one stays
    }
    *out++ = in[i];
  }
  *out = '\0';
  return MsgBufferNoTilde;
}

// The report uses the program's message box, whose button text comes from
// the module too. When the module cannot provide the report's own texts or
// the box, or when the report itself runs into a missing text, a fixed
// English system box names the text instead: the report never recurses.
void msgerror(ULONG id) {
  static bool reporting = false;
  CHAR label[kMsgErrorLabelSize];
  CHAR reason[kMsgErrorReasonSize];
  CHAR button[kMsgStringSize];
  CHAR text[kMsgStringSize];
  bool ownTexts = !reporting;
  reporting = true;
  if (ownTexts) {
    LONG nl = WinLoadString(hab, langhmod, kMsgErrorLabel, sizeof label, label);
    LONG nr = WinLoadString(hab, langhmod, kMsgErrorReason, sizeof reason, reason);
    LONG nb = WinLoadString(hab, langhmod, kMsgOkButton, sizeof button, button);
    ownTexts = nl > 0 && nl < static_cast<LONG>(sizeof label) - 1 && nr > 0 &&
               nr < static_cast<LONG>(sizeof reason) - 1 && nb > 0 &&
               nb < static_cast<LONG>(sizeof button) - 1;
  }
  ULONG shown = DID_ERROR;
  if (ownTexts) {
    std::snprintf(text, sizeof text, "%s %d, %s", label, static_cast<int>(id), reason);
    shown = MyMessageRoutine(HWND_DESKTOP, HWND_DESKTOP, text, kProgramTitle, 0, MB_WARNING);
  }
  if (shown == DID_ERROR) {
    std::snprintf(text, sizeof text,
                  "Language text %d is missing from %s or too long.\r\nThe program will end.",
                  static_cast<int>(id), LangFileName);
    LangMessageBox(HWND_DESKTOP, HWND_DESKTOP, text, kProgramTitle, 0, MB_OK | MB_ERROR);
  }
  std::abort();
}

void ErrorMessage(HWND hwndOwner, PCSZ pszMessage, PCSZ pszName, APIRET rc, ULONG flStyle) {
  CHAR message[kMsgStringSize];
  CHAR codeText[kMsgStringSize];
  CHAR label[kMsgStringSize];
  CHAR text[4 * kMsgStringSize];
  CopyText(message, sizeof message, pszMessage != nullptr ? pszMessage : "");
  ErrorCodeAsText(codeText, rc);
  CopyText(label, sizeof label, GetMsgString(kMsgErrorCode));
  std::snprintf(text, sizeof text, "%s\r\n'%s'\r\n%s(%i) = '%s'", message,
                pszName != nullptr ? pszName : "", label, static_cast<int>(rc), codeText);
  MyMessageRoutine(hwndOwner, hwndOwner, text, kProgramTitle, 0, flStyle);
}

ULONG ErrorCodeTextId(APIRET rc) {
  for (const CodeRange& r : kCodeTexts)
    if (rc >= r.first && rc <= r.last) return r.firstId + (rc - r.first);
  return 0;
}

void ErrorCodeAsText(PSZ pszBuffer, APIRET rc) {
  if (ULONG id = ErrorCodeTextId(rc)) {
    GetString(id, kMsgStringSize, pszBuffer);
    return;
  }
  std::snprintf(pszBuffer, kMsgStringSize, "%s %i", GetMsgString(kMsgUnknownCode),
                static_cast<int>(rc));
}

void Abort(HWND hwndOwner) {
  CHAR text[kMsgStringSize];
  CopyText(text, sizeof text, GetMsgString(kMsgCannotContinue));
  MyMessageRoutine(hwndOwner, hwndOwner, text, kProgramTitle, 0, MB_ERROR);
  std::abort();
}

void AbortErr(HWND hwndOwner, ULONG code) {
  CHAR text[2 * kMsgStringSize];
  int n = std::snprintf(text, sizeof text, "%s%d\r\n", GetMsgString(kMsgInternalError),
                        static_cast<int>(code));
  if (n > 0 && static_cast<size_t>(n) < sizeof text)
    CopyText(text + n, sizeof text - static_cast<size_t>(n), GetMsgString(kMsgInternalErrorEnd));
  MyMessageRoutine(hwndOwner, hwndOwner, text, kProgramTitle, 0, MB_ERROR);
  std::abort();
}

void RouteSettingsMessages() { SettingsMessage = LangSettingsMessage; }
