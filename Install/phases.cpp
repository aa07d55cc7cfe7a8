// The ten pages of the wizard: DoPhase does the work of a page when it is
// entered (splash, language, destination, basic copy, extra languages,
// CONFIG.SYS, desktop object and restart) and shows the page's controls.
#include <os2.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "install.h"
#include "install_ids.h"

namespace {

// Controls of each page, hidden when the page is left and shown when entered.
const std::vector<ULONG> kPageControls[10] = {
    {IDI_SPLASH, IDS_SPLASHPICTURE},
    {IDL_LANGUAGE},
    {IDB_BROWSE, IDE_TODIR},
    {IDC_OVERWRITE, IDT_STATUS},
    {IDT_STATUS},
    {IDT_STATUS, IDC_LANG_EN, IDC_LANG_FR, IDC_LANG_NL, IDC_LANG_DE, IDC_LANG_SV, IDC_LANG_IT},
    {IDT_STATUS},
    {IDT_STATUS},
    {IDT_LINE2},
    {IDT_LINE2},
};

constexpr PCSZ kLanguageWords[] = {"English", "Dutch", "French", "German", "Italian", "Swedish"};

// The layer's programs Delvix starts and the libraries every program needs
// besides Delvix.exe itself: the installed directory is a whole system.
constexpr PCSZ kRuntimeFiles[] = {"cmd.exe", "unzip.exe",    "Unzip.dll",
                                  "zip.exe", "EAUTIL.exe",   "SETBOOT.exe",
                                  "e.exe",   "assocrun.exe", "dvxfind"};

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameName(PCSZ a, PCSZ b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (Upper(*a) != Upper(*b)) return false;
  return *a == *b;
}

void SetHeading(HWND hwnd, ULONG idText) {
  CHAR sz[kMsgSize] = "";
  if (idText != 0) GetString(idText, sizeof sz, sz);
  WinSetDlgItemText(hwnd, IDT_HEADING, sz);
}

void SetStatus(HWND hwnd, const std::string& text) {
  WinSetDlgItemText(hwnd, IDT_STATUS, text.c_str());
}

std::string Source(PCSZ name) { return std::string(ProgramLocationPath) + name; }
std::string Target(PCSZ name) { return std::string(ToDir) + "\\" + name; }

// Copies one file of the install source into ToDir with the status line;
// false when the user cancelled.
bool CopyOne(HWND hwnd, PCSZ name, BOOL fOverwrite) {
  SetStatus(hwnd, std::string(GetMsgString(1030)) + " " + name);
  if (DoCopyFile(Source(name).c_str(), Target(name).c_str(), fOverwrite) == 0) return true;
  SetStatus(hwnd, "");
  return false;
}

ULONG Ask(HWND hwnd, const std::string& text, ULONG flStyle) {
  CHAR szTitle[kMsgSize];
  GetString(1016, sizeof szTitle, szTitle);
  return MyMessageRoutine(HWND_DESKTOP, hwnd, text.c_str(), szTitle, flStyle);
}

void DetectCdSource() {
  SourceOnCD = FALSE;
  HFILE hf = 0;
  ULONG action = 0;
  if (DosOpen("CD-ROM2$", &hf, &action, 0, FILE_NORMAL,
              OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
              OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE | OPEN_FLAGS_FAIL_ON_ERROR,
              nullptr) != NO_ERROR)
    return;
  USHORT data[2] = {0, 0};
  ULONG cbData = sizeof data;
  APIRET rc = DosDevIOCtl(hf, IOCTL_CDROMDISK2, CDROMDISK2_DRIVELETTERS, nullptr, 0, nullptr, data,
                          cbData, &cbData);
  DosClose(hf);
  if (rc != NO_ERROR || data[0] == 0) return;
  CHAR first = static_cast<CHAR>('A' + data[1]);
  CHAR s = ProgramLocationPath[0] & ~0x20;
  if (s >= first && s < first + data[0]) {
    SourceOnCD = TRUE;
    if (IsFilePresentLocal(Source("..\\tools\\assocrun.exe").c_str())) CopyLauncher = TRUE;
  }
}

bool CheckDestination(HWND hwnd) {
  WinQueryDlgItemText(hwnd, IDE_TODIR, sizeof ToDir, ToDir);
  if (ToDir[0] == '\0') {
    DirValid = FALSE;
    Ask(hwnd, GetMsgString(1036), MB_OK | MB_WARNING);
    WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(IDB_BACK), 0);
    return true;
  }
  std::snprintf(WasDir, sizeof WasDir, "%s", ToDir);
  DirValid = IsDir(ToDir);
  if (!DirValid) {
    WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(IDB_BACK), 0);
    return true;
  }
  if (std::strcmp(ToDir, WasDir) != 0) {
    WinSetDlgItemText(hwnd, IDE_TODIR, ToDir);
    if (Ask(hwnd, std::string(GetMsgString(1037)) + " :-\n" + ToDir,
            MB_OKCANCEL | MB_INFORMATION) != MBID_OK)
      WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(IDB_BACK), 0);
  }
  return true;
}

}  // namespace

// The copy along LIBPATH is the one the system uses. The loader is not
// asked: it looks in the program's own directory first, which is the
// install source, and would report the source's copy.
bool FindInstalledLfaccess(PSZ pszFound) {
  CHAR szSource[kPathSize] = "";
  DosQueryPathInfo(Source("Lfaccess.dll").c_str(), FIL_QUERYFULLNAME, szSource, sizeof szSource);
  for (const std::string& dir : ConfigLibPath()) {
    // "." is whatever directory is current, which is no installed place.
    if (dir == ".") continue;
    std::string name = dir + (dir.back() == '\\' ? "" : "\\") + "Lfaccess.dll";
    CHAR szFull[kPathSize] = "";
    if (DosQueryPathInfo(name.c_str(), FIL_QUERYFULLNAME, szFull, sizeof szFull) != NO_ERROR)
      continue;
    if (!IsFilePresentLocal(szFull) || SameName(szFull, szSource)) continue;
    if (SourceOnCD && (szFull[0] & ~0x20) == (ProgramLocationPath[0] & ~0x20)) continue;
    std::snprintf(pszFound, kPathSize, "%s", szFull);
    return true;
  }
  return false;
}

// Lfaccess.dll is needed once along LIBPATH: an installed copy is replaced
// in its place when the source's is newer, else the DLL goes into ToDir.
bool InstallLfaccess(HWND hwnd) {
  std::string src = Source("Lfaccess.dll");
  if (SourceOnCD) WriteLog("Program is on CD");
  CHAR szFound[kPathSize] = "";
  if (FindInstalledLfaccess(szFound)) {
    WriteLog(std::string("'") + szFound + "' found");
    int cmp = CompareFileDateSize(src.c_str(), szFound);
    if (cmp >= 0 && cmp % 4 == 1) {
      if (Ask(hwnd, GetMsgString(1025), MB_OKCANCEL | MB_INFORMATION) != MBID_OK) {
        SetStatus(hwnd, "");
        return false;
      }
      SetStatus(hwnd, GetMsgString(1026));
      Overwrite = TRUE;
      DoCopyFile(src.c_str(), szFound, Overwrite);
    } else if (cmp >= 0 && cmp % 4 == 0) {
      WriteLog(std::string("'") + szFound + "' is same version");
    }
    // An installed copy that is newer, or one that cannot be read, is left.
    return true;
  }
  SetStatus(hwnd, std::string(GetMsgString(1030)) + " Lfaccess.dll");
  DoCopyFile(src.c_str(), Target("Lfaccess.dll").c_str(), Overwrite);
  return true;
}

namespace {

bool BasicCopy(HWND hwnd) {
  Overwrite = WinQueryButtonCheckstate(hwnd, IDC_OVERWRITE) != 0;
  WriteLog(std::string("Overwrite=") + (Overwrite ? "ON" : "OFF"));
  WinShowControl(hwnd, IDC_OVERWRITE, FALSE);
  std::snprintf(ExePath, sizeof ExePath, "%s", Target("Delvix.exe").c_str());
  for (PCSZ name : {"Delvix.exe", "DvxfndEN.dll", "DvxfndEN.hlp"})
    if (!CopyOne(hwnd, name, Overwrite)) return false;
  DosSleep(150);
  // The user's own list of an earlier install stays unless he overwrites.
  if (!CopyOne(hwnd, "DvxfndEA.txt", Overwrite)) return false;
  // The layer's libraries, then its programs.
  HDIR hdir = HDIR_CREATE;
  FILEFINDBUF3 ffb{};
  ULONG count = 1;
  std::vector<std::string> libraries;
  if (DosFindFirst(Source("lib*.so*").c_str(), &hdir, FILE_NORMAL | FILE_READONLY | FILE_ARCHIVED,
                   &ffb, sizeof ffb, &count, FIL_STANDARD) == NO_ERROR) {
    do libraries.push_back(ffb.achName);
    while ((count = 1, DosFindNext(hdir, &ffb, sizeof ffb, &count)) == NO_ERROR);
    DosFindClose(hdir);
  }
  for (const std::string& name : libraries)
    if (!CopyOne(hwnd, name.c_str(), Overwrite)) return false;
  for (PCSZ name : kRuntimeFiles)
    if (IsFilePresentLocal(Source(name).c_str()) && !CopyOne(hwnd, name, Overwrite)) return false;
  DosSleep(150);
  if (CopyLauncher) {
    SetStatus(hwnd, std::string(GetMsgString(1030)) + " assocrun.exe");
    if (DoCopyFile(Source("..\\tools\\assocrun.exe").c_str(), Target("assocrun.exe").c_str(),
                   Overwrite) != 0) {
      SetStatus(hwnd, "");
      return false;
    }
    DosSleep(150);
  }
  DosSleep(150);
  if (!InstallLfaccess(hwnd)) return false;
  WinInvalidateRect(hwnd, nullptr, TRUE);
  SetStatus(hwnd, "");
  WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_OK), 0);
  return true;
}

bool LanguageCopy(HWND hwnd) {
  struct Extra {
    ULONG idBox;
    PCSZ files[2];
  };
  // Every language has its help file in the install source; one that is
  // missing there is no error.
  const Extra extras[] = {{IDC_LANG_NL, {"DvxfndNL.dll", "DvxfndNL.hlp"}},
                          {IDC_LANG_FR, {"DvxfndFR.dll", "DvxfndFR.hlp"}},
                          {IDC_LANG_DE, {"DvxfndDE.dll", "DvxfndDE.hlp"}},
                          {IDC_LANG_IT, {"DvxfndIT.dll", "DvxfndIT.hlp"}},
                          {IDC_LANG_SV, {"DvxfndSV.dll", "DvxfndSV.hlp"}}};
  for (const Extra& e : extras) {
    if (!WinQueryButtonCheckstate(hwnd, e.idBox)) continue;
    if (!CopyOne(hwnd, e.files[0], Overwrite)) return false;
    if (IsFilePresentLocal(Source(e.files[1]).c_str()) && !CopyOne(hwnd, e.files[1], Overwrite))
      return false;
  }
  SetStatus(hwnd, "");
  WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_OK), 0);
  return true;
}

void ConfigStep(HWND hwnd) {
  if (!ConfigDone) {
    CHAR chBoot = BootDriveLetter();
    CHAR szConfig[kPathSize], szBackup[kPathSize];
    std::snprintf(szConfig, sizeof szConfig, "%c:\\Config.sys", chBoot);
    bool ok = ConfigBackupName(chBoot, szBackup, sizeof szBackup);
    if (ok) {
      SetStatus(hwnd, std::string(GetMsgString(1023)) + " " + szBackup);
      WriteLog("Copying CONFIG.SYS");
      // The edit reads only the backup just made, never an older one.
      ok = DosCopy(szConfig, szBackup, 0) == NO_ERROR &&
           DoConfigSys(szConfig, szBackup, ToDir, ToDir) == 0;
    }
    if (!ok) {
      Ask(hwnd, std::string(GetMsgString(1049)) + "!", MB_OK | MB_ERROR);
      InstallExit(1);
    }
  }
  ConfigDone = TRUE;
  if (ConFigChanged)
    SetHeading(hwnd, 1024);
  else
    WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_OK), 0);
}

// Returns 1 only when the program goes on to a countdown; then the page
// stays 8, as the restart follows from the timer or the Reboot button.
int Finish(HWND hwnd) {
  std::string setup = std::string("EXENAME=") + ExePath + ";PROGTYPE=PM";
  if (WinCreateObject("WPProgram", "Delvix", setup.c_str(), "<WP_DESKTOP>", CO_REPLACEIFEXISTS) !=
      0)
    WriteLog("SUCCESFULLY CREATED PROGRAM OBJECT ON DESKTOP");
  WriteLog("INSTALLATION COMPLETE");
  if (ConFigChanged) {
    SetHeading(hwnd, 1027);
    CHAR sz[kMsgSize];
    GetString(1031, sizeof sz, sz);
    WinSetDlgItemText(hwnd, IDT_LINE2, sz);
    WinShowControl(hwnd, DID_OK, FALSE);
    WinShowControl(hwnd, IDB_BACK, FALSE);
    WinShowControl(hwnd, IDB_REBOOT, TRUE);
    WinShowControl(hwnd, IDT_COUNTDOWN, TRUE);
    WinStartTimer(hab, hwndClient, 6, 1000);
    return 0;
  }
  SetHeading(hwnd, 1098);
  DosSleep(1000);
  WinPostMsg(hwndFrame, WM_CLOSE, 0, 0);
  return 0;
}

}  // namespace

int DoPhase(HWND hwnd, int a, int b) {
  CHAR sz[16];
  std::snprintf(sz, sizeof sz, "%iB", a);
  WinSetDlgItemText(hwnd, IDT_PHASE, sz);
  WinEnableControl(hwnd, DID_OK, FALSE);
  WinEnableControl(hwnd, IDB_BACK, FALSE);
  int ok = 0;
  switch (a > 9 ? 9 : a) {
    case 0:
      ConfigDone = FALSE;
      CopyLauncher = FALSE;
      SetHeading(hwnd, 0);
      for (ULONG id : {(ULONG)DID_OK, (ULONG)IDB_BACK, (ULONG)DID_CANCEL, (ULONG)IDL_LANGUAGE})
        WinShowControl(hwnd, id, FALSE);
      DetectCdSource();
      ok = 1;
      break;
    case 1:
      SetHeading(hwnd, 1017);
      WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, IDL_LANGUAGE));
      ok = 1;
      break;
    case 2: {
      LONG i = WinQueryLboxSelectedItem(WinWindowFromID(hwnd, IDL_LANGUAGE));
      if (i >= 0 && i < 6) Language = static_cast<int>(i);
      DoSetDlgText(hwnd);
      SetHeading(hwnd, 1018);
      ok = 1;
      break;
    }
    case 3:
      ok = CheckDestination(hwnd) ? 1 : 0;
      SetHeading(hwnd, 1019);
      SetStatus(hwnd, "");
      if (DirValid && OpenLog(Target("Delvix.log").c_str()) == 0) {
        WriteLog(std::string("Language=") + kLanguageWords[Language]);
        WriteLog(std::string("Destination=") + ToDir);
        WriteLog(std::string("Source=") + ProgramLocationPath);
      }
      break;
    case 4:
      SetHeading(hwnd, 1021);
      ok = BasicCopy(hwnd) ? 1 : 0;
      break;
    case 5:
      SetHeading(hwnd, 1028);
      ok = 1;
      break;
    case 6:
      SetHeading(hwnd, 1029);
      ok = LanguageCopy(hwnd) ? 1 : 0;
      break;
    case 7:
      SetHeading(hwnd, 1022);
      ok = 1;
      break;
    case 8:
      SetHeading(hwnd, 0);
      ConfigStep(hwnd);
      ok = 1;
      break;
    default:
      ok = Finish(hwnd);
      break;
  }
  if (ok) {
    WinEnableControl(hwnd, DID_OK, TRUE);
    if (a == 0) {
      // The splash is seen during the pause only if it is drawn first.
      for (ULONG id : kPageControls[0]) WinShowControl(hwnd, id, TRUE);
      WinUpdateWindow(hwndFrame);
      DosSleep(2000);
      WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_OK), 0);
      for (ULONG id : {(ULONG)DID_OK, (ULONG)IDB_BACK, (ULONG)DID_CANCEL})
        WinShowControl(hwnd, id, TRUE);
    } else {
      WinEnableControl(hwnd, IDB_BACK, TRUE);
    }
    std::snprintf(sz, sizeof sz, "%iEV", a);
    WinSetDlgItemText(hwnd, IDT_PHASE, sz);
    if (b >= 0 && b <= 9)
      for (ULONG id : kPageControls[b]) WinShowControl(hwnd, id, FALSE);
    for (ULONG id : kPageControls[a > 9 ? 9 : a]) WinShowControl(hwnd, id, TRUE);
  } else {
    std::snprintf(sz, sizeof sz, "%iE", a);
    WinSetDlgItemText(hwnd, IDT_PHASE, sz);
  }
  if (a == 2) WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, IDE_TODIR));
  return ok;
}
