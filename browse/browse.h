// The directory browser: a modal dialog with a tree of drives and
// directories, a path bar and a file list, in which the user picks a
// directory (and optionally a file in it), creates or deletes directories.
// The same module serves every program that implements browse_host.h.
#pragma once

#include <os2.h>

// Size of every path buffer of the browser, the caller's result included.
constexpr ULONG kBrowsePathSize = 260;

// What the caller hands to Browse. All texts are NUL-terminated.
struct BrowseParams {
  PSZ pszResult;        // kBrowsePathSize bytes: the chosen directory or directory\file
  PCSZ pszInitialPath;  // directory (or directory\file) to open at; "" shows only the drives
  PCSZ pszFilePattern;  // file list pattern such as "*.*"; "" picks directories only
  PCSZ pszOkLabel;      // texts for buttons 1 and 2 and label 211; nullptr or ""
  PCSZ pszCancelLabel;  // keeps the dialog's own label
  PCSZ pszFileTypeLabel;
  int fFloppies;  // 0 hides drives A: and B: while the dialog is open
};

// Runs dialog idDialog of hmod modally. 1 when the user pressed OK (the
// result holds the choice), 4 when he cancelled (the result is untouched).
ULONG Browse(ULONG idDialog, BrowseParams* pParams, HMODULE hmod);

// The dialog's procedure (dialog 206) and the tree window's ("InstallBrowse").
MRESULT BrowseDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT BrowseTreeProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The browse dialog while it is open, else 0; its tree client.
extern HWND hwndBrowse;
extern HWND hwndWindow;
