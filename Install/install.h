// The install program's shared state and its services: texts and message
// box, file operations, CONFIG.SYS edit, restart and log. Everything runs on
// the one PM thread.
#pragma once

#include <os2.h>

#include <string>
#include <vector>

constexpr ULONG kPathSize = 260;
// Any text of the string tables fits; GetString refuses a text that fills
// its buffer, so a buffer of this size holds every translation.
constexpr ULONG kMsgSize = 256;
constexpr ULONG UM_INIT = 9024;
constexpr ULONG UM_SETFOCUS = 9025;
// Answer "Skip" of the Abort/Retry/Skip box (the system box has no such set).
constexpr ULONG MB_ABORTRETRYSKIP = 0x0100;

extern HAB hab;
extern HWND hwndFrame, hwndClient, hwndDlg;
extern int Language;  // 0 English ... 5 Swedish: text ids are offset by 100 * Language
extern int Phase;
extern CHAR ProgramLocationPath[kPathSize];
extern CHAR ToDir[kPathSize];
extern CHAR WasDir[kPathSize];
extern BOOL DirValid, Overwrite, SourceOnCD, CopyLauncher, ConfigDone, ConFigChanged;
extern CHAR ExePath[kPathSize];
extern int RebootCountdown;
extern BYTE Drives[26];
extern LONG cxChar, cyChar, cxCaps, cyDesc;
extern HWND MyMsgHwnd;  // the message box while it is up, else 0

// Texts (install_text.cpp).
PSZ GetMsgString(ULONG id);
void GetString(ULONG id, ULONG cbBuffer, PSZ pszBuffer);
[[noreturn]] void msgerror(ULONG id);
void ErrorCodeAsText(PSZ pszBuffer, ULONG cbBuffer, APIRET rc);
// Ends the program at once, as Abort in a copy error box does.
[[noreturn]] void InstallExit(int code);

// Message box, dialog 180 (install_msgbox.cpp).
ULONG MyMessageRoutine(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszTitle, ULONG flStyle);
MRESULT MyMessageDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Files (file_ops.cpp).
int DoCopyFile(PCSZ pszSource, PCSZ pszTarget, BOOL fOverwrite);
int RenameFile(PCSZ pszOld, PCSZ pszNew);
APIRET GetFileDateSize(PCSZ pszName, FDATE* pDate, FTIME* pTime, ULONG* pcbSize);
int CmpDate(FDATE a, FDATE b);
int CmpTime(FTIME a, FTIME b);
int CompareFileDateSize(PCSZ pszA, PCSZ pszB);
int IsFileReadOnly(PCSZ pszName);
APIRET RemoveReadOnly(PCSZ pszName);
int IsFilePresentLocal(PCSZ pszName);
int IsDir(PSZ pszPath);

// Log (install_log.cpp).
int OpenLog(PCSZ pszName);
int WriteLog(const std::string& text);
void CloseLog();

// CONFIG.SYS and restart (config_sys.cpp).
int DoConfigSys(PCSZ pszConfig, PCSZ pszBackup, PCSZ pszLibDir, PCSZ pszPathDir);
// The first "X:\Config.nnn" (nnn 000 to 199) that does not exist; false when
// all of them do.
bool ConfigBackupName(CHAR chBoot, PSZ pszBackup, ULONG cbBackup);
CHAR BootDriveLetter();
// The directories of the LIBPATH statement of the boot drive's CONFIG.SYS.
std::vector<std::string> ConfigLibPath();
APIRET SetBoot(CHAR chDrive);
// True when dir is one of the ';'-separated entries of list, compared
// without regard to case or a trailing backslash.
bool PathListHas(const std::string& list, const std::string& dir);

// The wizard (startup.cpp, wizard.cpp, phases.cpp). RunInstaller creates
// the frame and the wizard on the calling thread's queue and returns when
// the frame has been closed.
int RunInstaller(PCSZ pszProgram);
MRESULT ClientWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT DlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
int DoPhase(HWND hwnd, int a, int b);
void DoSetDlgText(HWND hwnd);
// The first Lfaccess.dll along LIBPATH that is not the install source's own
// copy, into pszFound (kPathSize); false when there is none.
bool FindInstalledLfaccess(PSZ pszFound);
// Replaces an older installed Lfaccess.dll where it is, or copies the DLL
// into ToDir; false when the user declined the replacement.
bool InstallLfaccess(HWND hwnd);
void MapDrives();
int GetFontDimensions(HPS hps);
