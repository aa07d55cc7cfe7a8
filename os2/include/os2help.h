// The help manager: help instances that show panels of a compiled help file
// (os2hlp) for the frames associated with them, driven by HM_* messages sent
// to the instance.
#pragma once

#include "os2win.h"

#ifdef __cplusplus
extern "C" {
#endif

// A help subtable is a run of USHORTs: the word count of each item, then
// items (child window id, help panel id, further words) up to an id of 0.
typedef USHORT HELPSUBTABLE;
typedef HELPSUBTABLE* PHELPSUBTABLE;

// One entry per application window (the last one has idAppWindow 0).
typedef struct _HELPTABLE {
  USHORT idAppWindow;
  PHELPSUBTABLE phstHelpSubTable;
  USHORT idExtPanel;
} HELPTABLE, *PHELPTABLE;

// phtHelpTable either points at HELPTABLE entries or names the help table
// resource idTable of hmodHelpTableModule: HELPTABLE_RESOURCE(idTable). A
// resource the module does not hold leaves the instance without a table.
#define HELPTABLE_RESOURCE(idTable) ((PHELPTABLE)(uintptr_t)MAKEULONG(idTable, 0xFFFF))

// cb is not checked: the record's layout is this header's, whatever size the
// caller believes it has.
typedef struct _HELPINIT {
  ULONG cb;
  ULONG ulReturnCode;  // out: 0 or an HMERR_* code
  PSZ pszTutorialName;
  PHELPTABLE phtHelpTable;
  HMODULE hmodHelpTableModule;
  HMODULE hmodAccelActionBarModule;
  ULONG idAccelTable;
  ULONG idActionBar;
  PSZ pszHelpWindowTitle;
  ULONG fShowPanelId;  // CMIC_*
  // One help file, or several separated by blanks. A name without a
  // directory is looked for along the HELP variable, then in the current
  // directory.
  PSZ pszHelpLibraryName;
} HELPINIT, *PHELPINIT;

#define CMIC_HIDE_PANEL_ID 0x0000
#define CMIC_SHOW_PANEL_ID 0x0001
#define CMIC_TOGGLE_PANEL_ID 0x0002

// Messages to a help instance. Each answers 0 when done, else an HMERR_* code.
#define HM_MSG_BASE 0x0E00
#define HM_DISMISS_WINDOW (HM_MSG_BASE + 0x01)
#define HM_DISPLAY_HELP (HM_MSG_BASE + 0x02)           // mp1 panel id, mp2 HM_RESOURCEID
#define HM_EXT_HELP (HM_MSG_BASE + 0x03)               // the active window's extended help panel
#define HM_SET_HELP_WINDOW_TITLE (HM_MSG_BASE + 0x04)  // mp1 PSZ
#define HM_SET_SHOW_PANEL_ID (HM_MSG_BASE + 0x05)      // mp1 CMIC_*
#define HM_HELP_INDEX (HM_MSG_BASE + 0x06)
#define HM_HELP_CONTENTS (HM_MSG_BASE + 0x07)
#define HM_SET_HELP_LIBRARY_NAME (HM_MSG_BASE + 0x08)  // mp1 PSZ

// HM_DISPLAY_HELP: how mp1 names the panel.
#define HM_RESOURCEID 0
#define HM_PANELNAME 1

#define HMERR_NO_FRAME_WND_IN_CHAIN 0x00001001
#define HMERR_INVALID_ASSOC_APP_WND 0x00001002
#define HMERR_INVALID_ASSOC_HELP_INST 0x00001003
#define HMERR_INVALID_DESTROY_HELP_INST 0x00001004
#define HMERR_NO_HELP_INST_IN_CHAIN 0x00001005
#define HMERR_INVALID_HELP_INSTANCE_HDL 0x00001006
#define HMERR_OPEN_LIB_FILE 0x0000100B    // a help file is missing or cannot be read
#define HMERR_READ_LIB_FILE 0x0000100C    // a help file is damaged or not a help file
#define HMERR_PANEL_NOT_FOUND 0x00001020  // no panel of that id (or names are not supported)
#define HMERR_NO_EXT_HELP 0x00001021      // the active window has no extended help panel
#define HMERR_INVALID_PARAMETER 0x00001022
#define HMERR_NO_HELP_WINDOW 0x00001023  // the help window could not be shown

HWND WinCreateHelpInstance(HAB hab, PHELPINIT phinitHMInitStructure);
BOOL WinDestroyHelpInstance(HWND hwndHelpInstance);
// hwndApp is a frame; 0 ends the instance's associations. Help requests of
// the frame's windows (and of windows it owns) go to the instance.
BOOL WinAssociateHelpInstance(HWND hwndHelpInstance, HWND hwndApp);
HWND WinQueryHelpInstance(HWND hwndApp);

#ifdef __cplusplus
}
#endif
