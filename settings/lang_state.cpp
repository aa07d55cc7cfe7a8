/*
 * Gives the shared handles and language state their start values: zero handles, English as the
 * language, and message boxes that go straight to WinMessageBox.
 */
#include "settings/lang_state.h"

HAB hab = 0;
HWND hwndFrame = 0;
HWND hwndClient = 0;
HWND hwndMenu = 0;
HWND hwndDlg = 0;
HWND hwndDlg3 = 0;
HWND hwndDlg4 = 0;
HWND hwndDlg5 = 0;
HWND hwndResultPopup = 0;
HWND hwndColumnPopup = 0;
HWND hwndHistoryPopup = 0;
HWND hwndNamePopup = 0;
HWND hwndTextPopup = 0;

HMODULE langhmod = 0;
CHAR CurrentLang[3] = "en";
CHAR LangFileName[kLangFileNameSize] = "DvxfndEN";

HWND MyMsgHwnd = 0;
HWND hwndHelpInstance = 0;
BOOL fHelpEnabled = FALSE;

LangMessageBoxFn LangMessageBox = WinMessageBox;
