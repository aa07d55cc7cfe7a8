// The install program's windows: the client window "Install" with the
// restart countdown, and the wizard dialog 503 whose buttons move between
// the phases.
#include <os2.h>

#include <algorithm>
#include <cstdio>

#include "browse/browse.h"
#include "browse/browse_ids.h"
#include "install.h"
#include "install_ids.h"

namespace {

// Paints the installer's client window and runs the wizard dialog inside it, with a countdown that
// ends in a restart. Both window procedures post themselves UM_INIT while being created, so that
// work runs once creation has returned. The dialog's buttons then ask DoPhase for a neighbouring
// phase, and the global Phase records where the wizard stands. A new choice in the language list
// sets Language and reloads the dialog's texts. Countdown ticks arrive at the client window, which
// writes the remaining number into the dialog through hwndDlg.
constexpr ULONG TID_COUNTDOWN = 6;

// The names in the language list, each in its own language.
constexpr PCSZ kLanguageNames[] = {"English", "Nederlaands", "Français",
                                   "Duits",   "Italiano",    "Svenska"};

void SetText(HWND hwnd, ULONG id, ULONG idText) {
  CHAR sz[kMsgSize];
  GetString(idText, sizeof sz, sz);
  WinSetDlgItemText(hwnd, id, sz);
}

// Restarts from the boot drive; this system records the restart and goes on,
// so the installer ends here itself.
void RestartAndEnd() {
  SetBoot(BootDriveLetter());
  // Posted, not sent, so the handler that called this returns before the frame is closed.
  WinPostMsg(hwndFrame, WM_CLOSE, 0, 0);
}

}  // namespace

void MapDrives() {
  ULONG disk = 0, map = 0;
  DosQueryCurrentDisk(&disk, &map);
  // Bit 0 stands for drive A, so a map of 12 (binary 1100) marks Drives[2] and Drives[3], which
  // are C and D.
  for (int i = 0; i < 26; ++i) Drives[i] = (map >> i) & 1;
}

// Returns 0 and leaves the global sizes as they were when the metrics can't be read.
int GetFontDimensions(HPS hps) {
  FONTMETRICS fm{};
  if (!GpiQueryFontMetrics(hps, sizeof fm, &fm)) return 0;
  cxChar = fm.lAveCharWidth;
  // An average width of 6 gives capitals a width of 6 in a fixed-pitch font and 9 in a
  // proportional one.
  cxCaps = (fm.fsType & 1) ? cxChar : cxChar * 3 / 2;  // bit 0: fixed pitch
  cyChar = std::max<LONG>(fm.lMaxBaselineExt, 11);
  cyDesc = fm.lMaxDescender;
  return 1;
}

void DoSetDlgText(HWND hwnd) {
  SetText(hwnd, IDB_BACK, 1038);
  SetText(hwnd, DID_OK, 1039);
  SetText(hwnd, DID_CANCEL, 1005);
  // The order must follow the string ids: box i takes text 1040 + i, so the last one gets 1045.
  const ULONG boxes[] = {IDC_LANG_EN, IDC_LANG_NL, IDC_LANG_FR,
                         IDC_LANG_DE, IDC_LANG_IT, IDC_LANG_SV};
  for (ULONG i = 0; i < 6; ++i) SetText(hwnd, boxes[i], 1040 + i);
  SetText(hwnd, IDB_REBOOT, 1046);
  SetText(hwnd, IDT_HEADING, 1017);
  SetText(hwnd, IDC_OVERWRITE, 1020);
}

MRESULT ClientWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE: {
      static const char font[] = "9.WarpSans";
      WinSetPresParam(hwnd, PP_FONTNAMESIZE, sizeof font, const_cast<char*>(font));
      WinPostMsg(hwnd, UM_INIT, 0, 0);
      return 0;
    }
    case WM_PAINT: {
      RECTL rcl;
      HPS hps = WinBeginPaint(hwnd, 0, &rcl);
      WinFillRect(hps, &rcl, CLR_PALEGRAY);
      WinEndPaint(hps);
      return 0;
    }
    case UM_INIT:
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_TIMER:
      if (SHORT1FROMMP(mp1) != TID_COUNTDOWN) break;
      // Starting from 9, ten ticks show 9 down to 0 and leave the counter at -1; the eleventh tick
      // comes here and restarts.
      if (RebootCountdown == -1) {
        WriteLog("REBOOTING");
        // The counter stays at -1, so a further tick would start the restart again.
        WinStopTimer(hab, hwnd, TID_COUNTDOWN);
        RestartAndEnd();
        return 0;
      }
      {
        CHAR sz[16];
        std::snprintf(sz, sizeof sz, "%i", RebootCountdown);
        WinSetDlgItemText(hwndDlg, IDT_COUNTDOWN, sz);
        DosBeep(100, 100);
        --RebootCountdown;
      }
      return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT DlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      Phase = 0;
      SWP dlg;
      WinQueryWindowPos(hwnd, &dlg);
      // The frame's borders and title: what it has beyond its client.
      WinSetWindowPos(hwndFrame, HWND_TOP, 0, 0, 300, 300, SWP_SIZE);
      // With the frame at a trial size, frame minus client gives the border sizes. If a 300 wide
      // frame has a 292 wide client, 8 is added to the dialog's width, and the client then fits
      // the dialog exactly.
      SWP frame, client;
      WinQueryWindowPos(hwndFrame, &frame);
      WinQueryWindowPos(hwndClient, &client);
      WinSetWindowPos(hwndFrame, HWND_TOP, 250, 250, dlg.cx + (frame.cx - client.cx),
                      dlg.cy + (frame.cy - client.cy), SWP_MOVE | SWP_SIZE | SWP_SHOW);
      WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_MOVE | SWP_SHOW);
      WinPostMsg(hwnd, UM_INIT, 0, 0);
      HPS hps = WinGetPS(WinWindowFromID(hwnd, IDB_BACK));
      GetFontDimensions(hps);
      WinReleasePS(hps);
      return 0;
    }
    case UM_INIT: {
      HWND hwndList = WinWindowFromID(hwnd, IDL_LANGUAGE);
      for (PCSZ name : kLanguageNames) WinInsertLboxItem(hwndList, LIT_END, name);
      WinSendMsg(hwndList, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
      WinSendMsg(hwndList, CBM_SHOWLIST, MPFROMSHORT(FALSE), 0);
      WinEnableControl(hwnd, IDB_BACK, FALSE);
      (void)WinCheckButton(hwnd, IDC_LANG_EN, 1);
      WinEnableControl(hwnd, IDC_LANG_EN, FALSE);
      ToDir[0] = '\0';
      WinSetDlgItemText(hwnd, IDE_TODIR, ToDir);
      DoSetDlgText(hwnd);
      DoPhase(hwnd, 0, 1);
      return 0;
    }
    case WM_CONTROL:
      // The list's entry part changes with the selection; either notice will do.
      if (SHORT1FROMMP(mp1) == IDL_LANGUAGE &&
          (SHORT2FROMMP(mp1) == CBN_EFCHANGE || SHORT2FROMMP(mp1) == CBN_LBSELECT)) {
        LONG i = WinQueryLboxSelectedItem(WinWindowFromID(hwnd, IDL_LANGUAGE));
        // With no selection the index is negative and the earlier language stays. The limit of 6
        // matches kLanguageNames, whose order defines the Language values.
        if (i >= 0 && i < 6) Language = static_cast<int>(i);
        DoSetDlgText(hwnd);
      }
      return 0;
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
          WriteLog("NEXT USED");
          // Phase advances only when DoPhase returns 1; otherwise the wizard stays where it is.
          if (DoPhase(hwnd, Phase + 1, Phase) == 1) ++Phase;
          WinEnableControl(hwnd, IDB_BACK, TRUE);
          return 0;
        case DID_CANCEL:
          WriteLog("CANCEL USED");
          WinPostMsg(hwndFrame, WM_CLOSE, 0, 0);
          return 0;
        case IDB_BACK: {
          WriteLog("PREVIOUS USED");
          if (Phase == 0) WinEnableControl(hwnd, IDB_BACK, FALSE);
          if (Phase == 7) Phase = 6;  // the language copy is never entered backwards
          // From phase 7 the line above makes this 5, so DoPhase is told to go from 6 to 5. In
          // phase 0 the target stays 0.
          int a = std::max(Phase - 1, 0);
          DoPhase(hwnd, a, Phase);
          Phase = a;
          return 0;
        }
        case IDB_REBOOT:
          WriteLog("REBOOT USED");
          RestartAndEnd();
          return 0;
        case IDB_BROWSE: {
          MapDrives();
          CHAR szResult[kBrowsePathSize] = "";
          CHAR szOk[kMsgSize], szCancel[kMsgSize], szType[kMsgSize];
          GetString(1004, sizeof szOk, szOk);
          GetString(1005, sizeof szCancel, szCancel);
          GetString(1050, sizeof szType, szType);
          // The structure points at the local buffers, so they must outlive the Browse call; the
          // chosen path is read from szResult afterwards.
          BrowseParams bp{szResult, "", "", szOk, szCancel, szType, 0};
          Browse(DLG_BROWSE, &bp, 0);
          // After Cancel the buffer is still empty: the field is cleared.
          WinSetDlgItemText(hwnd, IDE_TODIR, szResult);
          return 0;
        }
      }
      return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
