// Delvix's main window: process-wide state set up at start-up, the client
// and frame procedures, and the start-up and shutdown helpers.
#pragma once

#include <os2.h>

// Menu commands of the main window (menu 1 of the language module).
constexpr USHORT CMD_DELETE = 102;
constexpr USHORT CMD_MOVE = 103;
constexpr USHORT CMD_COPY = 104;
constexpr USHORT CMD_EXECUTE = 105;
constexpr USHORT CMD_REFRESH = 106;
constexpr USHORT CMD_EXPORT = 107;
constexpr USHORT CMD_EXIT = 108;
constexpr USHORT CMD_AUTOLANG = 120;
constexpr USHORT CMD_SETTINGS = 121;
constexpr USHORT CMD_IGNORECASE = 122;
constexpr USHORT CMD_CLASSIC = 123;
constexpr USHORT CMD_ANIMATION = 124;
constexpr USHORT CMD_SUBDIRS = 125;
constexpr USHORT CMD_HELP_CONTENTS = 128;
constexpr USHORT CMD_HELP_INDEX = 129;
constexpr USHORT CMD_ABOUT = 130;

// Timers of the client window.
constexpr ULONG TID_CLOCK = 6;          // running elapsed time, 1 s
constexpr ULONG TID_ABOUTCLOSE = 8;     // closes the About box after 15 s
constexpr ULONG TID_COMBOREFRESH = 16;  // after the first paint, 50 ms

extern const CHAR szClientClass[];  // "Delvix"
extern ULONG TrashCanPresent;       // deletes go to the desktop trash can
extern HEV TrigVL;                  // the drive label is ready (browse dialog)
extern BYTE subdirflg;              // search subdirectories (not stored)
extern LONG elapsedtime;            // tenths of a second of the running search
extern LONG MinX, MinY;             // minimum frame size, from the screen size
extern PFNWP pfnOldFrameProc;       // the frame's procedure before FrameProc
extern CHAR StopLabel[16];          // text 1004: the Search button while a search runs
extern HWND hwndAbout;              // the About box while it is up

MRESULT ClientWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// MinX and MinY by the screen size in pixels.
void ChooseMinimumFrameSize(LONG cxScreen, LONG cyScreen);

// Disables and enables submenus 100 and 109 around a modal action dialog.
// Gives the action dialog the directory browser for its Browse button.
void ConnectActionBrowser();
void DisableMenu();
void EnableMenu();

// Directory part of the program's path, with its trailing backslash; empty
// when the path has none. Cut to the buffer's size.
void SetProgramLocationPath(PCSZ pszProgram, PSZ pszLocation, ULONG cbLocation);
// The trash-can test: the desktop's trash can exists and the system level
// of the boot drive's SYSLEVEL.ECS is below 2.
ULONG QueryTrashCanPresent();
// Offers in box 529 of the search dialog the environment variables whose
// values are path lists (those that begin with a drive), and LIBPATH.
void ListEnvironmentPathNames(HWND hwndDialog);
// Lets the settings file read the frame position and the file-name count.
void ConnectSettingsWindow();
// Binds the large-file library when the kernel offers the interface,
// reporting a failure in a message box.
void LoadLargeFileSupport();
// Command 92: a command window in the folder of the first selected row (for
// an archive member, the archive's folder). 0 when it started.
ULONG DoShell();

// Start-up steps that have no window of their own and the shutdown; main
// calls them in order. An abort during language loading ends the process.
struct StartupHooks {
  // Called after each numbered step, for the message-flow test.
  void (*step)(int number, PCSZ name);
};
extern StartupHooks Startup;
int DelvixMain(int argc, char** argv);

// The search dialog (503) in the client.
MRESULT DlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
