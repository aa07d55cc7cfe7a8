// The copy engine: one file copied in a worker thread with a progress bar
// for the data and one for the extended attributes, the attributes carried
// over with EAUTIL and, on request, the last-write time stamp.
//
// The target is written under a free name in the target's directory and
// takes the target's name only when data, extended attributes and time stamp
// are complete, so an old target keeps its bytes until then and a cancelled
// or failed copy leaves nothing behind.
#pragma once

#include <os2.h>

// Items of the action dialog the copy draws into.
constexpr ULONG kItemDataBar = 62;
constexpr ULONG kItemEaBar = 63;

// Step codes of a copy result (low 16 bits); the report shows text 1250 +
// step.
constexpr ULONG kStepOpenSource = 0;
constexpr ULONG kStepEaSize = 1;
constexpr ULONG kStepReadSource = 2;
constexpr ULONG kStepOpenTarget = 9;
constexpr ULONG kStepWriteTarget = 10;
constexpr ULONG kStepEasMissing = 11;  // return code 301
constexpr ULONG kStepTimeStamp = 12;
constexpr ULONG kCopyCancelled = 0xFFFF;  // high 16 bits
constexpr APIRET kEasMissingCode = 301;

// Posts a report or question to the dialog and waits until the dialog has
// answered it (TrigErr); FALSE when it could not be posted (no dialog).
BOOL PostAndAwaitAnswer(HWND hwndDialog, ULONG msg, MPARAM mp1, MPARAM mp2);

// Values of the replace argument.
constexpr ULONG kReplaceNone = 0;      // an existing target is reported (5)
constexpr ULONG kReplaceWritable = 1;  // a writable target is replaced
constexpr ULONG kReplaceAny = 2;       // a read-only target too (the user agreed)

// The request a copy thread takes over; it may live on the caller's stack.
struct CopyRequest {
  HWND dialog;
  CHAR source[CCHMAXPATH];
  CHAR target[CCHMAXPATH];
  ULONG replace;
  volatile ULONG started;  // the thread clears it once it holds its copy
  ULONG doAll;
  volatile LONG* cancel;
};

// Starts the copy thread (its id into *ptid); 1 when it runs, 0 otherwise.
// Paths longer than CCHMAXPATH - 1 characters are refused (0).
ULONG CopyFile(PCSZ pszSource, PCSZ pszTarget, ULONG replace, ULONG fLarge, ULONG doAll,
               ULONG reserved, HWND hwndDialog, PTID ptid, volatile LONG* pCancel);
void CopyFileThread(void* request);
// The copy itself: return code << 16 | step code.
ULONG CopyFileNew(PCSZ pszSource, PCSZ pszTarget, ULONG replace, ULONG fLarge, ULONG reserved,
                  HWND hwndDialog, volatile LONG* pCancel);
APIRET OpenFileRead(PCSZ pszPath, PHFILE phf);
APIRET OpenFileOutput(PCSZ pszPath, PHFILE phf, PVOID eaBuffer, ULONG replace);
// Carries the extended attributes of the source over to the target with
// EAUTIL through the temporary directory; 0 when the join ran cleanly.
APIRET CopyEAs(PCSZ pszSource, PCSZ pszTarget);
APIRET PrintProgressBar(HWND hwndBar, ULONG percent);
// The source's last-write date and time onto the target; 0, or -1 after an
// error box (for the user-interface thread; the copy thread uses the quiet
// form).
LONG CopyTimeStamp(PCSZ pszSource, PCSZ pszTarget);
APIRET CopyTimeStampQuiet(PCSZ pszSource, PCSZ pszTarget, ULONG* failedText);

// The retry answer of the last copy error report (set by the dialog).
extern volatile LONG flTryAgain;
// The write the copy loop uses; a test may put a failing one in.
extern APIRET (*CopyWrite)(HFILE hf, PCVOID buffer, ULONG cb, PULONG written);
