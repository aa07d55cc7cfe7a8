// Editing found files with the configured editor (szEditorName). A plain
// file is edited in place; an archive member is edited as its extracted
// copy, and when the editor has ended the copy is written back into the
// archive with zip. The archive is moved into the extraction directory for
// that, its home path in the "$ZIPNAME" marker beside it, so that a program
// that dies half-way leaves an archive the next start moves home.
#pragma once

#include <os2.h>

// What the edit thread is given. The fields are CCHMAXPATH texts.
struct EditRequest {
  HWND dialog;                     // receives the write-back's reports
  CHAR extractedPath[CCHMAXPATH];  // the member's extracted copy
  CHAR archiveName[CCHMAXPATH];    // the archive's file name ("a.zip")
  CHAR plainPath[CCHMAXPATH];      // the file to edit; empty for a member
  CHAR memberPath[CCHMAXPATH];     // the member inside the archive, backslashes
  CHAR archiveDir[CCHMAXPATH];     // the archive's directory, ending in '\'
  CHAR extractionDir[CCHMAXPATH];  // the extracted path less the member path
  volatile LONG started;           // cleared once the thread has its copy
};

// Starts the edit of one row (pszExtracted empty for a plain file) on a
// thread of its own and returns once the thread has taken the request: 0,
// or 1 when the edit could not start (after a message box).
LONG EditFile(HWND hwndDialog, PCSZ pszRowPath, PCSZ pszExtracted);
// The edit thread: the editor, then for a member the write-back.
void DoEditThread(void* pRequest);
// Runs the editor on the path (quoted) and waits for it: the editor's
// termination code (0 ended normally), or the start's return code when it
// could not be started (reported as the editor's result).
ULONG CallEditor(PCSZ pszPath);
// The write-back of an edited member, the steps after the editor: archive
// into the extraction directory, marker, zip -f, archive home, marker gone.
// Write-backs run one at a time, so two edits of one archive are each
// written back whole. FALSE when the archive is not back home.
BOOL WriteBackMember(const EditRequest& request);

// Command 81: edits each selected row of the shown list, only the first
// while a search runs.
void EditSelectedRows(HWND hwndDialog, BOOL fSearchRunning);

// Edits of archive members not yet written back (the editor still open).
LONG OpenMemberEdits();
// Asked before the program ends: TRUE when it may end, which it may at once
// with no member open, else only when the user agrees.
BOOL MayEndWithOpenEdits(HWND hwndOwner);
