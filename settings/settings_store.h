// The settings store: the user settings as process-wide variables. They are
// read from Delvix.ini at start-up, changed by the menu and the settings
// notebook, and written back at normal exit.
#pragma once

#include <os2.h>

// Text limits of the string settings and the two histories (terminator
// included).
constexpr ULONG kSettingTextSize = CCHMAXPATH;  // editor, temp dir, zip, unzip, output dir
constexpr ULONG kHistorySlots = 16;
constexpr ULONG kFileNameSlotSize = 129;  // 128 characters, the text limit of box 500
constexpr ULONG kFileTextSlotSize = 61;   // 60 characters, the text limit of box 501

// DriveMap: bytes 0-25 give the search thread (1-4, 0 = none) of drives A: to
// Z:; 26-29 are drive options.
constexpr ULONG kDriveMapSize = 30;
constexpr ULONG kDriveMapSpread = 26;       // spread the drives over the four threads
constexpr ULONG kDriveMapRebuild = 27;      // rebuild bytes 0-25 before each search
constexpr ULONG kDriveMapProbeFloppy = 28;  // probe A: and B: too
constexpr ULONG kDriveMapMediaTimer = 29;   // bit 7 on, bits 0-6 interval in seconds

extern LONG iniPosX;
extern LONG iniPosY;
extern BYTE animationflg;
extern BYTE caseflg;
extern BYTE autolangflg;
extern BYTE keepdateflg;
extern BYTE classicflg;
extern LONG ColPos[3];
extern BYTE ColumnActive[4];
extern CHAR SelectLang[3];  // two characters and a terminator
extern BYTE DriveMap[kDriveMapSize];
extern USHORT usMaxRecs;
extern ULONG UnzipNoWarnings;
extern ULONG UnzipNoErrors;
extern CHAR szEditorName[kSettingTextSize];
extern CHAR NameTempDir[kSettingTextSize];
extern CHAR szZipPath[kSettingTextSize];
extern CHAR szUnZipPath[kSettingTextSize];
extern CHAR OutputDir[kSettingTextSize];

// Recently used file-name patterns, oldest in slot 0.
extern CHAR FileNameHistory[kHistorySlots][kFileNameSlotSize];
extern ULONG FileNameHistoryCount;
// Recently used search texts: slot 0 always holds " (none)", slot 1 the oldest.
extern CHAR FileTextHistory[kHistorySlots][kFileTextSlotSize];
extern ULONG FileTextHistoryCount;

// Directory of the program file with a trailing backslash; start-up sets it
// from the program's own path. The settings file lives there.
extern CHAR ProgramLocationPath[CCHMAXPATH];
// Average character width of the dialog font in pixels; the search dialog
// measures it before the default column dividers are computed.
extern LONG cxChar;

// The text that stands for "no search text" in slot 0 of FileTextHistory.
inline constexpr const char kNoTextEntry[] = " (none)";
