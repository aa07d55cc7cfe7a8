// The desktop's objects (files, folders, the trash can, program objects),
// saved window positions and the task list.
#pragma once

#include "os2win.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------------------
// Desktop objects. An object is named by an existing path ("C:\DATA") or by
// an object id: "<WP_DESKTOP>" (the desktop folder), "<XWP_TRASHCAN>" (the
// user's trash, present while it is usable) or the id of a program object
// that WinCreateObject made.

typedef LHANDLE HOBJECT;

#define CO_FAILIFEXISTS 0
#define CO_REPLACEIFEXISTS 1
#define CO_UPDATEIFEXISTS 2

// Views of WinOpenObject; folders open in the desktop's file manager.
#define OPEN_DEFAULT 0
#define OPEN_CONTENTS 1
#define OPEN_SETTINGS 2
#define OPEN_TREE 101
#define OPEN_DETAILS 102

// The delete command of an object's menu: "MENUITEMSELECTED=109" in a setup
// string moves the object into the trash can.
#define WPMENUID_DELETE 109

HOBJECT WinQueryObject(PCSZ pszObjectID);
BOOL WinOpenObject(HOBJECT hObject, ULONG ulView, BOOL fFlags);
// FALSE when the object refuses the setup string (for the delete command: the
// object could not be moved into the trash, and it is left as it was).
BOOL WinSetObjectData(HOBJECT hObject, PCSZ pszSetupString);
// Class "WPProgram" at "<WP_DESKTOP>" with "EXENAME=path;..." creates a
// desktop launcher. Setup keys: EXENAME, PARAMETERS, STARTUPDIR, ICONFILE,
// PROGTYPE (PM or a text-mode type, which runs in a terminal), OBJECTID.
HOBJECT WinCreateObject(PCSZ pszClassName, PCSZ pszTitle, PCSZ pszSetupString, PCSZ pszLocation,
                        ULONG ulFlags);

// ---------------------------------------------------------------------------
// Saved window positions, by application and key, in the system profile.

BOOL WinStoreWindowPos(PCSZ pszAppName, PCSZ pszKeyName, HWND hwnd);
BOOL WinRestoreWindowPos(PCSZ pszAppName, PCSZ pszKeyName, HWND hwnd);

// ---------------------------------------------------------------------------
// The task list

typedef LHANDLE HSWITCH;
typedef LHANDLE HPROGRAM;

#define MAXNAMEL 60

#define SWL_INVISIBLE 0x01
#define SWL_GRAYED 0x02
#define SWL_VISIBLE 0x04
#define SWL_NOTJUMPABLE 0x01
#define SWL_JUMPABLE 0x02

#define PROG_DEFAULT 0
#define PROG_WINDOWABLEVIO 2
#define PROG_PM 3

typedef struct _SWCNTRL {
  HWND hwnd;
  HWND hwndIcon;
  HPROGRAM hprog;
  PID idProcess;
  ULONG idSession;
  ULONG uchVisibility;           // SWL_VISIBLE, SWL_INVISIBLE, SWL_GRAYED
  ULONG fbJump;                  // SWL_JUMPABLE, SWL_NOTJUMPABLE
  CHAR szSwtitle[MAXNAMEL + 4];  // cut at a character boundary to fit
  ULONG bProgType;
} SWCNTRL, *PSWCNTRL;

// One entry is 100 bytes: programs size their blocks as count * 100 + 4.
typedef struct _SWENTRY {
  HSWITCH hswitch;
  SWCNTRL swctl;
} SWENTRY, *PSWENTRY;

typedef struct _SWBLOCK {
  ULONG cswentry;
  SWENTRY aswentry[1];
} SWBLOCK, *PSWBLOCK;

// With no block (or a length of 0) returns the number of entries; otherwise
// fills as many entries as the length holds and returns that number.
ULONG WinQuerySwitchList(HAB hab, PSWBLOCK pswblk, ULONG usDataLength);
HSWITCH WinQuerySwitchHandle(HWND hwnd, PID pid);
// Activates the entry's window and brings it to the top; 0 when done.
ULONG WinSwitchToProgram(HSWITCH hswitch);

#ifdef __cplusplus
}

static_assert(sizeof(SWENTRY) == 100, "a task list entry is 100 bytes");
static_assert(sizeof(SWBLOCK) == 104, "a task list block is a count and entries");
#endif
