// The install program's process-wide state, touched only by the PM thread.
#include "install.h"

HAB hab = 0;
HWND hwndFrame = 0, hwndClient = 0, hwndDlg = 0;
int Language = 0;
int Phase = 0;
CHAR ProgramLocationPath[kPathSize] = "";
CHAR ToDir[kPathSize] = "";
CHAR WasDir[kPathSize] = "";
BOOL DirValid = FALSE, Overwrite = FALSE, SourceOnCD = FALSE, CopyLauncher = FALSE;
BOOL ConfigDone = FALSE, ConFigChanged = FALSE;
CHAR ExePath[kPathSize] = "";
int RebootCountdown = 9;
BYTE Drives[26] = {};
LONG cxChar = 0, cyChar = 0, cxCaps = 0, cyDesc = 0;
HWND MyMsgHwnd = 0;
