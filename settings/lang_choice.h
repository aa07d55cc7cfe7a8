// Choosing the language module: at start-up from LANG or the user's
// choice, and at run time from the menu, with the availability shown in the
// language menu.
#pragma once

#include <os2.h>

constexpr ULONG UM_RELABEL = 9039;  // to the criteria panel: reload the unit names

// Codes that start-up accepts: EN, NL, FR, DE, IT, ES, SV (any case).
BOOL CheckLanguage(PCSZ code);
// Version string 999 a module of this code must at least carry: 110, or
// 906 for ES, RU and the Chinese codes; 0 for codes the program does not
// know.
ULONG GetReqDLLVer(PCSZ code);

// A LANG value that names no language: unset, empty, C, C.<code set>, POSIX.
BOOL IsNeutralLocale(PCSZ lang);
// CurrentLang from SelectLang, or with automatic language from the first two
// letters of LANG ("en" for a neutral locale).
void ChooseStartupLanguage();
// Loads the module of CurrentLang into langhmod, with the fixed English
// messages and the English fallback; ends the process when no usable
// module loads.
void LoadLanguageModule();

void ShowAvialLang();
void IndicateLanguage();
// 0 when switched (or already current), 1 when the user cancelled.
ULONG ChangeLanguage(PCSZ code, HWND hwndOwner);
void ChangeMenuText();
void ChangeWindowText(HWND hwndSearchDlg);
