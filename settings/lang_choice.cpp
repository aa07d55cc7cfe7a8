#include "settings/lang_choice.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "lang/lang_ids.h"
#include "settings/help.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/msgbox.h"
#include "settings/no_text_entry.h"
#include "settings/settings_store.h"

namespace {

constexpr ULONG kStrVersion = 999;
constexpr LONG kVersionSize = 26;      // start-up reads the version into 26 bytes
constexpr LONG kProbeVersionSize = 6;  // the menu probe into 6
constexpr ULONG kLabelSize = 50;       // labels of the search dialog fetched with GetString
constexpr LONG kNoTextSize = 64;       // room for any language's no-text entry

int Upper(char c) { return std::toupper(static_cast<unsigned char>(c)); }

bool SameCode(PCSZ a, PCSZ b) {
  return Upper(a[0]) == Upper(b[0]) && a[0] != '\0' && Upper(a[1]) == Upper(b[1]);
}

// Two letters and a terminator; missing letters stay empty.
void CopyCode(PSZ dest, PCSZ code) {
  dest[0] = code != nullptr ? code[0] : '\0';
  dest[1] = dest[0] != '\0' ? code[1] : '\0';
  dest[2] = '\0';
}

void StartupBox(PCSZ text) {
  LangMessageBox(HWND_DESKTOP, HWND_DESKTOP, text, kProgramTitle, 0, MB_OK | MB_ERROR);
}

ULONG ModuleVersion(HMODULE hmod, LONG cbVersion) {
  CHAR version[kVersionSize] = "";
  if (WinLoadString(hab, hmod, kStrVersion, cbVersion, version) <= 0) return 0;
  return static_cast<ULONG>(std::strtoul(version, nullptr, 10));
}

void SetLangFileName(PCSZ code) {
  std::snprintf(LangFileName, sizeof LangFileName, "Dvxfnd%.2s", code);
}

void LoadEnglishOrAbort() {
  if (DosLoadModule(nullptr, 0, LangFileName, &langhmod) != NO_ERROR) {
    StartupBox("Error Loading English Language DLL, will now abort");
    std::abort();
  }
}

void CheckVersionOrAbort(ULONG required) {
  ULONG v = ModuleVersion(langhmod, kVersionSize);
  if (v >= required) return;
  CHAR text[160];
  std::snprintf(text, sizeof text, "Incorrect version (%d.%d) of %s.DLL\r\n Program will abort",
                static_cast<int>(v / 100), static_cast<int>(v % 100), LangFileName);
  StartupBox(text);
  std::abort();
}

struct LanguageItem {
  PCSZ code;
  ULONG menuItem;
};

// Menu items in menu order; the probe goes through kProbeOrder.
constexpr LanguageItem kLanguageItems[] = {
    {"EN", IDM_LANG_EN}, {"NL", IDM_LANG_NL}, {"FR", IDM_LANG_FR},
    {"DE", IDM_LANG_DE}, {"IT", IDM_LANG_IT}, {"RU", IDM_LANG_RU},
    {"TW", IDM_LANG_TW}, {"ES", IDM_LANG_ES}, {"SV", IDM_LANG_SV},
};
constexpr LanguageItem kProbeOrder[] = {
    {"EN", IDM_LANG_EN}, {"DE", IDM_LANG_DE}, {"NL", IDM_LANG_NL},
    {"FR", IDM_LANG_FR}, {"IT", IDM_LANG_IT}, {"SV", IDM_LANG_SV},
    {"ES", IDM_LANG_ES}, {"RU", IDM_LANG_RU}, {"TW", IDM_LANG_TW},
};

// The menu probe needs 906 for TW, which GetReqDLLVer does not know.
ULONG ProbeVersion(PCSZ code) { return Upper(code[0]) == 'T' ? 906 : GetReqDLLVer(code); }

void SetMenuTexts(HWND menu, ULONG firstId, ULONG lastId, ULONG firstItem) {
  if (menu == 0) return;
  for (ULONG id = firstId; id <= lastId; ++id)
    (void)WinSetMenuItemText(menu, firstItem + (id - firstId), GetMsgString(id));
}

struct ControlText {
  ULONG item;
  ULONG id;
};

void SetControlTexts(HWND hwnd, const ControlText* texts, size_t count) {
  if (hwnd == 0) return;
  for (size_t i = 0; i < count; ++i)
    WinSetDlgItemText(hwnd, texts[i].item, GetMsgString(texts[i].id));
}

}  // namespace

BOOL CheckLanguage(PCSZ code) {
  if (code == nullptr) return FALSE;
  for (PCSZ known : {"EN", "NL", "FR", "DE", "IT", "ES", "SV"})
    if (SameCode(code, known) && code[2] == '\0') return TRUE;
  return FALSE;
}

ULONG GetReqDLLVer(PCSZ code) {
  if (code == nullptr) return 0;
  switch (Upper(code[0])) {
    case 'D':
    case 'F':
    case 'I':
    case 'N':
    case 'S':
      return 110;
    case 'E':
      return Upper(code[1]) == 'N' ? 110 : Upper(code[1]) == 'S' ? 906 : 0;
    case 'R':
    case 'Z':
      return 906;
    default:
      return 0;
  }
}

// The locales that name no language: unset or empty, "C" (also with a code
// set such as "C.UTF-8") and "POSIX". They mean the program's own language.
BOOL IsNeutralLocale(PCSZ lang) {
  if (lang == nullptr || lang[0] == '\0') return TRUE;
  if (lang[0] == 'C' && (lang[1] == '\0' || lang[1] == '.' || lang[1] == '@')) return TRUE;
  return std::strncmp(lang, "POSIX", 5) == 0 && (lang[5] == '\0' || lang[5] == '.');
}

void ChooseStartupLanguage() {
  if (!autolangflg) {
    CopyCode(CurrentLang, SelectLang);
    return;
  }
  PCSZ lang = nullptr;
  if (DosScanEnv("LANG", &lang) != NO_ERROR) lang = nullptr;
  // A neutral locale is English without the unsupported-language box.
  CopyCode(CurrentLang, IsNeutralLocale(lang) ? "en" : lang);
}

void LoadLanguageModule() {
  ULONG required = GetReqDLLVer(CurrentLang);
  if (CheckLanguage(CurrentLang)) {
    SetLangFileName(CurrentLang);
    CopyCode(SelectLang, CurrentLang);
    if (DosLoadModule(nullptr, 0, LangFileName, &langhmod) != NO_ERROR) {
      StartupBox("Error Loading Language DLL, will try English");
      LangFileName[6] = 'e';
      LangFileName[7] = 'n';
      CopyCode(CurrentLang, "en");
      LoadEnglishOrAbort();  // this fallback gets no version test
      return;
    }
    CheckVersionOrAbort(required);
    return;
  }
  CHAR text[160];
  std::snprintf(text, sizeof text, "Language '%s' Not currently supported!\r\nDefault is English",
                CurrentLang);
  StartupBox(text);
  SetLangFileName("en");
  CopyCode(CurrentLang, "en");
  required = GetReqDLLVer(CurrentLang);
  LoadEnglishOrAbort();
  CheckVersionOrAbort(required);
}

// Probes each language module once per run until one is usable; the menu
// then keeps the state it got. Each probe's load is freed again (the loads
// are counted, so the current module stays loaded).
void ShowAvialLang() {
  static BOOL LangMenuReady = FALSE;
  // Without the menu there is nothing to show; probing then would mark the
  // menu ready before it exists.
  if (LangMenuReady || hwndMenu == 0) return;
  for (const LanguageItem& lang : kProbeOrder) {
    CHAR name[kLangFileNameSize];
    std::snprintf(name, sizeof name, "Dvxfnd%s", lang.code);
    HMODULE hmod = 0;
    bool usable = false;
    if (DosLoadModule(nullptr, 0, name, &hmod) == NO_ERROR) {
      usable = ModuleVersion(hmod, kProbeVersionSize) >= ProbeVersion(lang.code);
      DosFreeModule(hmod);
    }
    (void)WinEnableMenuItem(hwndMenu, lang.menuItem, usable);
    if (usable) LangMenuReady = TRUE;
  }
}

void IndicateLanguage() {
  ShowAvialLang();
  if (hwndMenu == 0) return;
  for (const LanguageItem& lang : kLanguageItems)
    (void)WinCheckMenuItem(hwndMenu, lang.menuItem, SameCode(lang.code, CurrentLang));
}

ULONG ChangeLanguage(PCSZ code, HWND hwndOwner) {
  if (SameCode(code, CurrentLang)) return 0;
  CHAR fileName[kLangFileNameSize];
  std::snprintf(fileName, sizeof fileName, "Dvxfnd%.2s", code);
  HMODULE newmod = 0;
  while (DosLoadModule(nullptr, 0, fileName, &newmod) != NO_ERROR) {
    WinAlarm(HWND_DESKTOP, WA_ERROR);
    // The program's own dialog: the new module is what is missing.
    if (WinDlgBox(HWND_DESKTOP, hwndOwner, CheckDlgProc, 0, DLG_LANGRETRY, nullptr) !=
        IDB_LANGRETRY_RETRY)
      return 1;
  }
  std::snprintf(LangFileName, sizeof LangFileName, "%s", fileName);
  if (hwndDlg5 != 0) WinPostMsg(hwndDlg5, UM_RELABEL, 0, 0);

  if (hwndFrame != 0) {
    if (HACCEL old = WinQueryAccelTable(hab, hwndFrame)) WinDestroyAccelTable(old);
    WinSetAccelTable(hab, WinLoadAccelTable(hab, newmod, ACCEL_MAIN), hwndFrame);
  }

  if (langhmod != 0) DosFreeModule(langhmod);
  langhmod = newmod;
  CopyCode(CurrentLang, code);
  IndicateLanguage();
  ChangeMenuText();
  ChangeWindowText(hwndDlg);

  DestroyHelp();
  CopyCode(SelectLang, code);
  CHAR helpName[kHelpFileNameSize];
  MakeHelpFileName(helpName, code, FALSE);
  InitHelp(hwndFrame, helpName);
  return 0;
}

void ChangeMenuText() {
  SetMenuTexts(hwndMenu, 2001, 2031, IDM_FILE);
  SetMenuTexts(hwndColumnPopup, 2040, 2043, IDM_COL_DATE);
  SetMenuTexts(hwndNamePopup, 2070, 2074, IDM_E_SUBDIRS);
  SetMenuTexts(hwndTextPopup, 2071, 2074, IDM_E_PASTE);
  if (hwndTextPopup != 0)
    (void)WinSetMenuItemText(hwndTextPopup, IDM_IGNORECASE, GetMsgString(1119));
  SetMenuTexts(hwndResultPopup, 2050, 2063, IDM_R_OPEN);
  SetMenuTexts(hwndHistoryPopup, 2080, 2081, IDM_H_REMOVE);
  if (hwndFrame != 0) {
    WinEnableWindowUpdate(hwndFrame, FALSE);
    WinEnableWindowUpdate(hwndFrame, TRUE);
  }
}

void ChangeWindowText(HWND hwndSearchDlg) {
  if (hwndDlg3 != 0) WinPostMsg(hwndDlg3, WM_COMMAND, MPFROMSHORT(559), 0);
  if (hwndSearchDlg != 0) {
    HWND textBox = WinWindowFromID(hwndSearchDlg, 501);
    if (textBox != 0) {
      // The no-text entry in the new words, in the list and, where it shows
      // there, in the entry. Item 0 goes only when it is that entry: a list
      // whose history pushed it out keeps its texts.
      CHAR text[kNoTextSize] = "";
      WinQueryLboxItemText(textBox, 0, text, sizeof text);
      if (IsNoTextEntry(text)) (void)WinDeleteLboxItem(textBox, 0);
      (void)WinInsertLboxItem(textBox, LIT_SORTASCENDING, GetMsgString(1112));
      text[0] = '\0';
      WinQueryWindowText(textBox, sizeof text, text);
      if (IsNoTextEntry(text)) WinSetWindowText(textBox, GetMsgString(1112));
    }
    CHAR label[kLabelSize];
    GetString(1020, sizeof label, label);
    WinSetDlgItemText(hwndSearchDlg, 2101, label);
    for (ULONG id = 1021; id <= 1027; ++id) {
      GetString(id, sizeof label, label);
      WinSetDlgItemText(hwndSearchDlg, 2102 + (id - 1021), label);
    }
    GetString(1028, sizeof label, label);
    WinSetDlgItemText(hwndSearchDlg, 562, label);
    static constexpr ControlText kSearchTexts[] = {
        {626, 1203}, {627, 1225}, {564, 1226}, {563, 1227}, {525, 1217}, {636, 1025}, {508, 1205},
        {509, 1206}, {510, 1207}, {511, 1208}, {512, 1209}, {507, 1229}, {560, 1230}, {561, 1231},
    };
    SetControlTexts(hwndSearchDlg, kSearchTexts, std::size(kSearchTexts));
    // The attribute names, which the layout takes from the table as well.
    static constexpr ControlText kAttributeTexts[] = {
        {309, STR_ATTR_HIDDEN},  {311, STR_ATTR_SYSTEM}, {313, STR_ATTR_READONLY},
        {315, STR_ATTR_ARCHIVE}, {317, STR_ATTR_EA},
    };
    SetControlTexts(hwndSearchDlg, kAttributeTexts, std::size(kAttributeTexts));
    if (classicflg) WinSetDlgItemText(hwndSearchDlg, 637, GetMsgString(1228));
  }
  static constexpr ControlText kDriveTexts[] = {
      {633, 1225}, {628, 1235}, {632, 1236}, {631, 1237}, {630, 1238}, {629, 1239},
  };
  SetControlTexts(hwndDlg4, kDriveTexts, std::size(kDriveTexts));
  // The mark of drives given in the name field, a text of the layout's.
  if (hwndDlg4 != 0) WinSetDlgItemText(hwndDlg4, 634, GetMsgString(STR_DRIVES_GIVEN));
  static constexpr ControlText kPanelTexts[] = {
      {75, 1240}, {76, 1241}, {78, 1242}, {527, 1244}, {526, 1243},
  };
  SetControlTexts(hwndDlg5, kPanelTexts, std::size(kPanelTexts));
}
