// The install program's message box, dialog 180: title line, text, one of
// four icons and up to three buttons whose labels come from the string
// tables in the current language.
#include <os2.h>

#include "install.h"
#include "install_ids.h"

namespace {

// Carries text, title and style from MyMessageRoutine to the dialog procedure. It lives on the
// caller's stack, which suffices because WinDlgBox returns only after the box is closed. On
// WM_INITDLG the procedure fills the controls and stores each button's answer in aAnswers;
// WM_COMMAND later picks from that array, and the choice comes back as the result of WinDlgBox.
struct BoxArgs {
  PCSZ pszText;
  PCSZ pszTitle;
  ULONG flStyle;
};

struct ButtonSpec {
  ULONG idText;  // 0: the button is hidden
  ULONG answer;
};

// Buttons 181, 182 and 183 of a button set (flags & 0xF0F).
void ButtonsOf(ULONG set, ButtonSpec b[3]) {
  // Buttons a set does not name stay {0, 0} and are hidden.
  b[0] = b[1] = b[2] = {0, 0};
  switch (set) {
    case MB_OKCANCEL:
      b[0] = {1004, MBID_OK};
      b[1] = {1005, MBID_CANCEL};
      break;
    case MB_RETRYCANCEL:
      b[0] = {1010, MBID_RETRY};
      b[1] = {1005, MBID_CANCEL};
      break;
    case MB_ABORTRETRYIGNORE:
      b[0] = {1011, MBID_ABORT};
      b[1] = {1010, MBID_RETRY};
      b[2] = {1012, MBID_IGNORE};
      break;
    case MB_YESNO:
      b[0] = {1013, MBID_YES};
      b[1] = {1014, MBID_NO};
      break;
    case MB_YESNOCANCEL:
      b[0] = {1013, MBID_YES};
      b[1] = {1014, MBID_NO};
      b[2] = {1005, MBID_CANCEL};
      break;
    case MB_CANCEL:
      b[1] = {1005, MBID_CANCEL};
      break;
    case MB_ENTER:
      b[1] = {1015, MBID_ENTER};
      break;
    case MB_ENTERCANCEL:
      b[0] = {1015, MBID_ENTER};
      b[1] = {1005, MBID_CANCEL};
      break;
    case MB_ABORTRETRYSKIP:
      b[0] = {1011, MBID_ABORT};
      b[1] = {1010, MBID_RETRY};
      b[2] = {1009, MBID_IGNORE};
      break;
    // MB_OK and unlisted sets get a single OK on the middle button.
    default:
      b[1] = {1004, MBID_OK};
      break;
  }
}

// Answers of the buttons of the box now shown (one box at a time: modal).
ULONG aAnswers[3];

void PlaceOverFrame(HWND hwnd) {
  SWP box, frame;
  WinQueryWindowPos(hwnd, &box);
  LONG x = 100, y = 100;
  if (hwndFrame != 0 && WinQueryWindowPos(hwndFrame, &frame)) {
    x = frame.x + (frame.cx - box.cx) / 2;
    // PM counts y from the bottom, so three quarters of the spare height lie below the box: with
    // 200 spare, 150 below and 50 above.
    y = frame.y + (frame.cy - box.cy) * 3 / 4;
  }
  WinSetWindowPos(hwnd, HWND_TOP, x, y, 0, 0, SWP_MOVE);
}

}  // namespace

MRESULT MyMessageDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      auto* args = static_cast<BoxArgs*>(PVOIDFROMMP(mp2));
      MyMsgHwnd = hwnd;
      WinSetDlgItemText(hwnd, IDT_BOX_TITLE, args->pszTitle);
      WinSetWindowText(hwnd, args->pszTitle);  // the window list shows it too
      WinSetDlgItemText(hwnd, IDT_BOX_TEXT, args->pszText);
      ULONG icon = args->flStyle & 0xF0;
      // The icon styles run from 0x10 to 0x40 in the order of the icon controls: MB_WARNING, 0x20,
      // matches i = 1 and shows control 192. With no icon style all four are hidden.
      for (ULONG i = 0; i < 4; ++i)
        WinShowWindow(WinWindowFromID(hwnd, IDI_BOX_QUERY + i), icon == (i + 1) * 0x10);
      ButtonSpec b[3];
      // The mask drops the icon bits but keeps 0x0100, which marks the Abort/Retry/Skip set.
      ButtonsOf(args->flStyle & 0xF0F, b);
      for (ULONG i = 0; i < 3; ++i) {
        HWND hwndButton = WinWindowFromID(hwnd, IDB_BOX_FIRST + i);
        aAnswers[i] = b[i].answer;
        if (b[i].idText != 0) {
          CHAR sz[kMsgSize];
          GetString(b[i].idText, sizeof sz, sz);
          WinSetWindowText(hwndButton, sz);
        }
        WinShowWindow(hwndButton, b[i].idText != 0);
      }
      PlaceOverFrame(hwnd);
      // Sets with a single button leave the first one hidden, so the focus goes to the middle one.
      ULONG first = b[0].idText != 0 ? 0 : 1;
      // Posted, not set here: after WM_INITDLG returns 0 the dialog manager places the focus
      // itself and would undo it.
      WinPostMsg(hwnd, UM_SETFOCUS, MPFROMLONG(IDB_BOX_FIRST + first), 0);
      return 0;
    }
    case UM_SETFOCUS:
      WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, LONGFROMMP(mp1)));
      return 0;
    case WM_COMMAND: {
      ULONG id = SHORT1FROMMP(mp1);
      // Maps the button to its answer: for MB_YESNO, 182 gives aAnswers[1], MBID_NO.
      if (id >= IDB_BOX_FIRST && id < IDB_BOX_FIRST + 3)
        WinDismissDlg(hwnd, aAnswers[id - IDB_BOX_FIRST]);
      else
        WinDismissDlg(hwnd, 0);  // Escape
      return 0;
    }
    case WM_DESTROY:
      MyMsgHwnd = 0;
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Returns the MBID_ value of the button pressed, or 0 after Escape or when the dialog could not be
// shown. Callers must treat 0 as an answer of its own.
ULONG MyMessageRoutine(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszTitle,
                       ULONG flStyle) {
  ULONG icon = flStyle & 0xF0;
  WinAlarm(HWND_DESKTOP, icon == MB_WARNING ? WA_WARNING : icon == MB_ERROR ? WA_ERROR : WA_NOTE);
  BoxArgs args{pszText, pszTitle, flStyle};
  ULONG answer = WinDlgBox(hwndParent, hwndOwner, MyMessageDlgProc, 0, DLG_MSGBOX, &args);
  MyMsgHwnd = 0;
  return answer == DID_ERROR ? 0 : answer;
}
