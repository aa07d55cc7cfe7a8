// The media watch: a thread with an object window that notices inserted and
// removed media and drives that appear or go away, and keeps the drive
// tables and the drive buttons in step.
#pragma once

#include <os2.h>

constexpr ULONG kFatalDriveClose = 16099;  // a drive handle would not close

extern HAB habMdp;
extern HWND hwndMdp;  // 0 until the thread has created it
// Set to 1 after each check; the search dialog clears it and waits.
extern volatile ULONG checkdone;

// 1 when the drive (letter) holds a medium, else 0.
ULONG IsMediaInserted(CHAR chDrive);
// Tests the media of removable drives, keeps bit 0x04 of their Drives entries
// and tells the search dialog which changed (UM_MEDIACHANGED, and after a
// search UM_MEDIAGONE).
void CheckMediaPresent(HWND hwndSearch, LONG fAfterSearch);
// Thread body; the argument is the drive-group panel.
void CheckMediaPresentThread(void* panel);
MRESULT MdpProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
