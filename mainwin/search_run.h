// The search lifecycle of the search dialog: the start with its checks,
// the hits, Stop and the forced end, the slot reports and the completion,
// and the dialog's timers and worker questions. DlgProc routes to these.
#pragma once

#include <os2.h>

#include "search/request.h"
#include "search/search_types.h"

constexpr ULONG kSearchPatternSize = 263;  // 262 characters
constexpr ULONG kSearchDirSize = 261;      // 260 characters
constexpr ULONG kEnvFilterSize = 128;      // 127 characters

extern CHAR ThreadDrives[SLOT_COUNT][SLOT_DRIVES_SIZE];
extern CHAR SearchPattern[kSearchPatternSize];
extern CHAR SearchDir[kSearchDirSize];
extern CHAR EnvFilter[kEnvFilterSize];
extern BYTE EnvListMode;
extern LONG ThreadsDone;
extern LONG SearchThreadCount;  // completions that end a search: 4
extern ULONG SearchedDriveMask;
extern volatile BYTE ClearDone;  // the hidden bank has been emptied
extern DATETIME DateTime1, DateTime2;
extern SearchCriteria Criteria;
// The running search as the engine was given it; the export reads it.
extern SearchRequest DialogRequest;
extern BYTE archieveflg;      // look into archives
extern BYTE onlyarchieveflg;  // archive members only

// Command 562: starts a search when idle, stops the running one otherwise.
void SearchButton(HWND hwnd);
void StartSearch(HWND hwnd);
void StopSearch(HWND hwnd);
void OnResultLine(HWND hwnd, PHitRecord record, PCSZ line);
// UM_RESULTBATCH: every hit of the batch copied in order, then its sender
// released once.
void OnResultBatch(HWND hwnd, const ResultBatch* batch);
// A hit found the list full: the search ends as by Stop, text 1003 says why.
void OnListFull(HWND hwnd);
void OnSearchDone(HWND hwnd, ULONG slot);
// Timers 6, 11 and 14; FALSE for the others.
BOOL OnSearchTimer(HWND hwnd, ULONG id);
void OnErrorText(HWND hwnd, PCSZ text, BOOL warning);
// Drives whose medium went away (mask): those of the last search are named.
void OnMediaGone(HWND hwnd, ULONG gone);
// The completion step, once per search.
void CompleteSearch(HWND hwnd);
// Tenths of a second between two clock readings, over midnight too.
LONG ElapsedTenths(const DATETIME& start, const DATETIME& end);
// Splits a pattern "X:\DIR\SUB\name.ext": directory without drive and
// without one leading and one trailing backslash, and the name with its
// extension; "*.*" becomes "*".
void SplitSearchPattern(PCSZ pattern, PSZ dir, ULONG cbDir, PSZ name, ULONG cbName);
// Running state, for the Search button's label and the tests.
BOOL SearchIsRunning(HWND hwnd);
