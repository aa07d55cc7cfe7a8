// Shared state and helpers of the directory browser's files: the tree's
// lines in list 207, the tree window, the path bar and the file list.
#pragma once

#include <os2.h>

#include <functional>
#include <string>

#include "browse.h"
#include "browse_ids.h"
#include "search/messages.h"

// One node of the tree as list 207 holds it: level, two state characters,
// path, display text and connector digits, separated by tabs.
struct TreeLine {
  LONG level = 0;
  CHAR chOpen = 'D';     // 'D' collapsed, 'd' expanded
  CHAR chSubdirs = ' ';  // ' ' not yet probed, 'D' has subdirectories, 'E' has none
  std::string path;      // "X:" for a drive, "X:\DIR\SUB" for a directory
  std::string text;      // what the line shows
  std::string digits;    // one connector digit per level 0 ... level
};

// Number of tree buttons: only the first 15 visible lines open and close
// with the mouse, as many as the tree shows at its usual height.
constexpr LONG kTreeButtons = 15;
// Characters the tree may be scrolled to the right.
constexpr LONG kMaxHorzOffset = 260;

// Module state; one browse dialog at a time.
extern HMODULE hmodBrowse;  // the host's resources: dialogs 206, 214, 218, menu 6
extern HWND hwndVScroll, hwndHScroll, hwndTreeFrame, hwndBrowseMenu;
extern int flChkFloppies;
extern BYTE BrowseDrives[26];  // the browser's own presence table, 1 or 0
extern BOOL fDirsOnly;
extern BOOL fShowDotDirs;
extern CHAR szPattern[kBrowsePathSize];
extern LONG cTreeLines;    // visible lines
extern LONG cyTreeLine;    // one line height, for drawing and for the mouse
extern LONG cxTreeChar;    // the character width the tree is laid out with
extern LONG cxHorzOffset;  // horizontal offset in characters
extern LONG cDroppedSegments;

// Calls each for the entries of a listing ("X:\\DIR\\*.*") that the
// attribute mask admits, until each answers false (listing.cpp).
void ForEachEntry(const std::string& listing, ULONG attributes,
                  const std::function<bool(const FILEFINDBUF3&)>& each);

// Tree lines (tree_lines.cpp).
BOOL ReadTreeLine(HWND hwndList, LONG index, TreeLine* pLine);
// Writes or inserts a line; ERROR_FILENAME_EXCED_RANGE when it would not
// fit kBrowsePathSize (nothing is written then).
APIRET WriteTreeLine(HWND hwndList, LONG index, const TreeLine& line);
APIRET InsertTreeLine(HWND hwndList, LONG index, const TreeLine& line);
LONG TreeLineCount(HWND hwndList);
// Whether a directory of this name is shown in the tree: "." and ".." never,
// other names beginning with "." only while fShowDotDirs is set.
BOOL TreeShowsName(PCSZ pszName);
// Inserts the children of the node at index - 1; the number of children
// that were refused because their line would not fit goes to pcRefused.
void InsertItems(HWND hwndDlg, ULONG idList, LONG index, LONG level, const std::string& parent,
                 const std::string& parentDigits, LONG* pcRefused);
LONG GetNextLineSameLevel(HWND hwndDlg, ULONG idList, LONG level, LONG start);
LONG GetNextLineLowerLevel(HWND hwndDlg, ULONG idList, LONG level, LONG start);
LONG GetPreviousLineSameLevel(HWND hwndDlg, ULONG idList, LONG level, LONG start);
ULONG SubDirPresent(PCSZ pszPath, PCSZ pszSub);
void LocalMapDrives();
ULONG GetDriveLabel(ULONG iDrive, PSZ pszLabel, ULONG cbLabel);
void InsertDriveLines(HWND hwndDlg);
// Expands line index in place (its children follow it); FALSE when a child
// had to be refused (the user was told).
BOOL ExpandTreeLine(HWND hwndDlg, LONG index);
void CollapseTreeLine(HWND hwndDlg, LONG index);
LONG FillUptoPath(PSZ pszPath, PCSZ pszPattern);
void RefreshDrives(PCSZ pszPath);
// Tells the user that a name did not fit (error 206).
void ReportPathTooLong(HWND hwndOwner, const std::string& name);

// Tree window (tree_window.cpp).
void CreateTreeWindow(HWND hwndDlg);
// The tree line under a point of the tree window, -1 where there is none.
LONG MouseToLine(HWND hwnd, LONG cyLine, POINTL ptl);
// Selects line index of 207, scrolls it into sight and lets the path bar and
// the file list follow.
void SelectTreeLine(LONG index);

// Dialog parts (browse_dialog.cpp, path_bar.cpp, file_list.cpp).
void ShowPathText(HWND hwndDlg, PCSZ pszPath);
std::string FormatPathText(PCSZ pszPath, HWND hwndBar, LONG* pcDropped);
// The segments of the path bar's text as rectangles; their number.
LONG SetButtonList(HWND hwndBar, RECTL* prcl, LONG cMax);
// The path bar's window class, which the dialog template names.
void RegisterPathBar(HAB hab);
void FillFileListBox(HWND hwndDlg, PCSZ pszDir, PCSZ pszPattern);
void DrawFileLine(POWNERITEM poi);
// Path field of the selected tree line, or of the line above it; "" when none.
std::string GetFullNameSelectedItem(HWND hwndList);
std::string GetFullNameSelectedItemMinOne(HWND hwndList);

// Create and delete (dir_create.cpp, dir_delete.cpp).
void DelNewDirPopUp(HWND hwndDlg, POINTL ptl, HWND hwndMenu, HWND hwndFrame);
ULONG DoInsertDir(HWND hwndDlg);
ULONG DoDeleteDir(HWND hwndDlg);
ULONG CreateDir(HWND hwndOwner, PCSZ pszPath);
ULONG IsFilePresent(PCSZ pszPath);
MRESULT SimpleDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT SimpleDlgProc1(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
