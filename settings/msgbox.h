// The program's message box (dialogs 180 and 184 of the language module),
// which looks like the system one but takes its button texts from the
// language, and the dialog procedures of the notices and the About box.
#pragma once

#include <os2.h>

// Private message: the box puts the focus on its middle button.
constexpr ULONG UM_MSGBOXFOCUS = 9020;
// Added to a result of dialog 184 when its check box is ticked.
constexpr ULONG kMsgBoxChecked = 128;

// Shows text with title in dialog 180 and returns the result of the button
// pressed (MBID_*), 0 for Escape, DID_ERROR when the box cannot be shown.
// The style word is the system box's: icon = style & 0xF0, buttons =
// style & 0xF0F (MB_OK ... MB_ENTERCANCEL, and 0x100 for abort/retry/skip).
ULONG MyMessageRoutine(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszTitle, ULONG idHelp,
                       ULONG flStyle);
// The same with dialog 184, whose check box adds kMsgBoxChecked.
ULONG MyMessageRoutine1(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszTitle, ULONG idHelp,
                        ULONG flStyle);

MRESULT MyMessageDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Dialog 302: shows the text given as creation parameter.
MRESULT MsgDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Dialogs 130 (About), 300 (closing notice) and 107 (export file exists).
MRESULT AboutDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Dialog 26 of the program: Retry (28) or Cancel (0).
MRESULT CheckDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
