// Start values of the settings store, before any settings file is read.
#include "settings/settings_store.h"

LONG iniPosX = 0;
LONG iniPosY = 0;
BYTE animationflg = 0;
BYTE caseflg = 0;
BYTE autolangflg = 0;
BYTE keepdateflg = 0;
BYTE classicflg = 0;
LONG ColPos[3] = {0, 0, 0};
// ReadHeader only sets entries and clears none, so these must start at zero.
BYTE ColumnActive[4] = {0, 0, 0, 0};
// ReadHeader fills two characters; the third zero stays as terminator.
CHAR SelectLang[3] = {0, 0, 0};
BYTE DriveMap[kDriveMapSize] = {};
USHORT usMaxRecs = 22000;
ULONG UnzipNoWarnings = 0;
ULONG UnzipNoErrors = 0;
// TakeText skips an empty stored text, which leaves this value standing.
CHAR szEditorName[kSettingTextSize] = "e.exe";
CHAR NameTempDir[kSettingTextSize] = "";
CHAR szZipPath[kSettingTextSize] = "zip.exe";
CHAR szUnZipPath[kSettingTextSize] = "unzip.exe";
CHAR OutputDir[kSettingTextSize] = "";

CHAR FileNameHistory[kHistorySlots][kFileNameSlotSize] = {};
ULONG FileNameHistoryCount = 0;
CHAR FileTextHistory[kHistorySlots][kFileTextSlotSize] = {" (none)"};
// Counts the fixed slot 0, so at 1 Writeini stores no texts.
ULONG FileTextHistoryCount = 1;

CHAR ProgramLocationPath[CCHMAXPATH] = "";
LONG cxChar = 0;
