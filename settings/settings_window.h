// What the settings file needs from the windows: the frame position, and the
// combo boxes that show the two histories. The search dialog installs these
// functions once its controls exist; while a function is missing (or the
// dialog handle is 0, as in the first settings pass) only the settings store
// and the history slots are used.
#pragma once

#include <os2.h>

constexpr ULONG kIdFileNameBox = 500;
constexpr ULONG kIdFileTextBox = 501;

struct HistoryListOps {
  // Index of the item that equals text exactly (case-sensitive), or -1.
  LONG (*search)(LHANDLE hwndDlg, ULONG idBox, PCSZ text);
  void (*deleteItem)(LHANDLE hwndDlg, ULONG idBox, LONG index);
  // Inserts text sorted ascending; returns its index.
  LONG (*insertSorted)(LHANDLE hwndDlg, ULONG idBox, PCSZ text);
};
extern HistoryListOps HistoryList;

struct SettingsWindowOps {
  // The main frame's position in desktop coordinates; false when unknown.
  bool (*queryFramePos)(LONG* x, LONG* y);
  // Number of items in the file-name box of the search dialog, or -1.
  LONG (*queryFileNameCount)();
};
extern SettingsWindowOps SettingsWindow;
