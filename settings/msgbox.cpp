/*
 * Runs modal message boxes whose button texts come from the language module, and supplies the
 * dialog procedures of several small notices. RunBox leaves title, text and style in file-wide
 * variables and opens the dialog; WM_INITDLG moves them into the new window, so they must be
 * filled before WinDlgBox is called. The style selects one row of a table, and that row decides
 * both which buttons appear and what a press returns. The notice procedures at the end use none of
 * these variables.
 */
#include "settings/msgbox.h"

#include <cstdio>
#include <initializer_list>

#include "lang/lang_ids.h"
#include "settings/help.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"

namespace {

// Texts of the box being opened; WM_INITDLG takes them over. Longer texts
// are cut to these buffers on purpose.
CHAR MsgTitle[128];
CHAR MsgText[2048];
ULONG MsgStyle;

// A shown button's result must not be 0, because ResultOf uses 0 for a press that is to be
// ignored.
struct BoxButton {
  ULONG textId;  // 0: the button is not shown
  ULONG result;
};

struct ButtonSet {
  ULONG buttons;  // style & 0xF0F
  BoxButton left, middle, right;
};

// Buttons 181, 182 and 183 for each button value of the style.
constexpr ButtonSet kButtonSets[] = {
    {MB_OK, {0, 0}, {1137, MBID_OK}, {0, 0}},
    {MB_OKCANCEL, {1137, MBID_OK}, {1138, MBID_CANCEL}, {0, 0}},
    {MB_RETRYCANCEL, {1139, MBID_RETRY}, {1138, MBID_CANCEL}, {0, 0}},
    {MB_ABORTRETRYIGNORE, {1140, MBID_ABORT}, {1139, MBID_RETRY}, {1141, MBID_IGNORE}},
    {MB_YESNO, {1142, MBID_YES}, {1143, MBID_NO}, {0, 0}},
    {MB_YESNOCANCEL, {1142, MBID_YES}, {1143, MBID_NO}, {1138, MBID_CANCEL}},
    {MB_CANCEL, {0, 0}, {1138, MBID_CANCEL}, {0, 0}},
    {MB_ENTER, {0, 0}, {1144, MBID_ENTER}, {0, 0}},
    {MB_ENTERCANCEL, {1144, MBID_ENTER}, {1138, MBID_CANCEL}, {0, 0}},
    {0x100, {1140, MBID_ABORT}, {1139, MBID_RETRY}, {1136, MBID_IGNORE}},
};

// The whole masked value must match. MB_YESNO with MB_WARNING is 0x24; masked with 0xF0F it is 4
// and finds the MB_YESNO row.
const ButtonSet* ButtonsFor(ULONG style) {
  for (const ButtonSet& set : kButtonSets)
    if (set.buttons == (style & 0xF0F)) return &set;
  return nullptr;  // other values show no buttons
}

// Null only for an id that is none of the three buttons. InitMessageBox passes just these three
// and so uses the result unchecked.
const BoxButton* ButtonById(const ButtonSet& set, ULONG id) {
  switch (id) {
    case IDB_MSG_LEFT:
      return &set.left;
    case IDB_MSG_MIDDLE:
      return &set.middle;
    case IDB_MSG_RIGHT:
      return &set.right;
    default:
      return nullptr;
  }
}

ULONG IconItemFor(ULONG style) {
  switch (style & 0xF0) {
    case MB_ICONQUESTION:
      return IDI_MSG_QUESTION;
    case MB_WARNING:
      return IDI_MSG_WARNING;
    case MB_INFORMATION:
      return IDI_MSG_INFORMATION;
    case MB_ERROR:
      return IDI_MSG_ERROR;
    default:
      return 0;
  }
}

// The frame's rectangle, or the screen when the main window is not there.
SWP PlacementBase() {
  SWP base{};
  // A frame that cannot be queried or has no width is no use as a base, so these cases fall
  // through to the screen as well.
  if (hwndFrame != 0 && WinQueryWindowPos(hwndFrame, &base) && base.cx > 0) return base;
  base.x = 0;
  base.y = 0;
  base.cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
  base.cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  return base;
}

// Horizontally centred over the frame; vertically at `share` of the free
// height above the frame's bottom.
void PlaceOverFrame(HWND hwnd, LONG shareNum, LONG shareDen) {
  SWP dlg{};
  if (!WinQueryWindowPos(hwnd, &dlg)) return;
  SWP base = PlacementBase();
  LONG x = base.x + (base.cx - dlg.cx) / 2;
  // Multiplying before dividing matters, as 3 / 4 alone would be 0. With the frame at y 100 and
  // 600 high, a box 200 high and a share of 3/4, y is 100 + 400 * 3 / 4 = 400. Screen y counts
  // upwards from the bottom.
  LONG y = base.y + (base.cy - dlg.cy) * shareNum / shareDen;
  WinSetWindowPos(hwnd, 0, x < 0 ? 0 : x, y < 0 ? 0 : y, 0, 0, SWP_MOVE);
}

void SetDialogFont(HWND hwnd) {
  static CHAR font[] = "9.WarpSans";
  WinSetPresParam(hwnd, PP_FONTNAMESIZE, sizeof font, font);
}

// The dialog is modal: WinDlgBox returns only after the box is dismissed, and hands on the value
// given to WinDismissDlg.
ULONG RunBox(ULONG idDlg, HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszTitle,
             ULONG flStyle) {
  std::snprintf(MsgTitle, sizeof MsgTitle, "%s", pszTitle != nullptr ? pszTitle : "");
  std::snprintf(MsgText, sizeof MsgText, "%s", pszText != nullptr ? pszText : "");
  MsgStyle = flStyle;
  ULONG icon = flStyle & 0xF0;
  WinAlarm(HWND_DESKTOP, icon == MB_WARNING ? WA_WARNING : icon == MB_ERROR ? WA_ERROR : WA_NOTE);
  return WinDlgBox(hwndParent, hwndOwner, MyMessageDlgProc, langhmod, idDlg, nullptr);
}

void InitMessageBox(HWND hwnd) {
  MyMsgHwnd = hwnd;
  ULONG style = MsgStyle;
  // The style stays with the window: a box opened from this one must not
  // change what this one's buttons return.
  WinSetWindowULong(hwnd, QWL_USER, style);
  SetDialogFont(hwnd);
  PlaceOverFrame(hwnd, 3, 4);
  WinSetWindowText(hwnd, MsgTitle);
  WinSetDlgItemText(hwnd, IDT_MSG_TITLE, MsgTitle);
  WinSetDlgItemText(hwnd, IDT_MSG_TEXT, MsgText);
  if (ULONG icon = IconItemFor(style)) {
    // The icon is a large glyph; the box's own font must not shrink it.
    static CHAR iconFont[] = "24.Helv.Bold";
    HWND hwndIcon = WinWindowFromID(hwnd, icon);
    WinSetPresParam(hwndIcon, PP_FONTNAMESIZE, sizeof iconFont, iconFont);
    WinShowWindow(hwndIcon, TRUE);
  }
  if (const ButtonSet* set = ButtonsFor(style)) {
    for (ULONG id : {IDB_MSG_LEFT, IDB_MSG_MIDDLE, IDB_MSG_RIGHT}) {
      const BoxButton* b = ButtonById(*set, id);
      if (b->textId == 0) continue;
      // GetMsgString returns a shared buffer, so each text is set before the next one is fetched.
      // A missing button text ends the program there.
      WinSetDlgItemText(hwnd, id, GetMsgString(b->textId));
      WinShowWindow(WinWindowFromID(hwnd, id), TRUE);
    }
  }
  // Posted rather than sent, so the focus moves only after WM_INITDLG has been answered.
  WinPostMsg(hwnd, UM_MSGBOXFOCUS, 0, 0);
}

// Turns a command id into the box's result, 0 for a button that this style does not show. Both
// dialogs come here; the lookup of the check box tells them apart. Yes with the box ticked gives 6
// + 128 = 134.
ULONG ResultOf(HWND hwnd, ULONG id) {
  const ButtonSet* set = ButtonsFor(WinQueryWindowULong(hwnd, QWL_USER));
  if (set == nullptr) return 0;
  const BoxButton* b = ButtonById(*set, id);
  if (b == nullptr || b->textId == 0) return 0;
  ULONG result = b->result;
  if (WinWindowFromID(hwnd, IDC_MSG_APPLYALL) != 0 &&
      WinQueryButtonCheckstate(hwnd, IDC_MSG_APPLYALL) != 0)
    result += kMsgBoxChecked;
  return result;
}

}  // namespace

ULONG MyMessageRoutine(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszTitle, ULONG,
                       ULONG flStyle) {
  return RunBox(DLG_MSGBOX, hwndParent, hwndOwner, pszText, pszTitle, flStyle);
}

// DID_ERROR is 0xFFFF and so contains the kMsgBoxChecked bit too: test for it before looking at
// that bit.
ULONG MyMessageRoutine1(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszTitle, ULONG,
                        ULONG flStyle) {
  return RunBox(DLG_MSGBOX_CHECK, hwndParent, hwndOwner, pszText, pszTitle, flStyle);
}

MRESULT MyMessageDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      InitMessageBox(hwnd);
      return MRFROMLONG(TRUE);  // the focus is placed by UM_MSGBOXFOCUS
    case UM_MSGBOXFOCUS:
      // Every row of kButtonSets fills the middle button, so the focus lands on one that is shown.
      WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, IDB_MSG_MIDDLE));
      return nullptr;
    // No command reaches the default procedure, which would dismiss the box with the raw command
    // id. A press without a result leaves the box open.
    case WM_COMMAND: {
      ULONG id = SHORT1FROMMP(mp1);
      if (id == DID_CANCEL) {
        WinDismissDlg(hwnd, 0);
      } else if (ULONG result = ResultOf(hwnd, id)) {
        WinDismissDlg(hwnd, result);
      }
      return nullptr;
    }
    case WM_HELP:
      ShowHelp(HM_HELP_CONTENTS, 0, 0);
      return nullptr;
    case WM_DESTROY:
      // A box opened after this one has put its own handle here, and the end of this one must not
      // clear it.
      if (MyMsgHwnd == hwnd) MyMsgHwnd = 0;
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// With WM_INITDLG, mp2 carries the creation parameter. OK and Cancel both return 1, so the caller
// cannot tell them apart.
MRESULT MsgDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      PlaceOverFrame(hwnd, 1, 2);
      WinSetDlgItemText(hwnd, IDT_NOTICE_TEXT, mp2 != nullptr ? static_cast<PCSZ>(mp2) : "");
      return MRFROMLONG(FALSE);
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == DID_OK || SHORT1FROMMP(mp1) == DID_CANCEL) WinDismissDlg(hwnd, 1);
      return nullptr;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// The dialogs differ only in the buttons they have: OK and Cancel return 1, append 2 and replace
// 3.
MRESULT AboutDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      PlaceOverFrame(hwnd, 1, 2);
      return MRFROMLONG(FALSE);
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
        case DID_CANCEL:
          WinDismissDlg(hwnd, 1);
          break;
        case IDB_EXPORT_APPEND:
          WinDismissDlg(hwnd, 2);
          break;
        case IDB_EXPORT_REPLACE:
          WinDismissDlg(hwnd, 3);
          break;
      }
      return nullptr;
    case WM_HELP:
      ShowHelp(HM_HELP_CONTENTS, 0, 0);
      return nullptr;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Cancel becomes 0 instead of its command id; whatever is not handled here gets the default
// treatment.
MRESULT CheckDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == DID_CANCEL) {
    WinDismissDlg(hwnd, 0);
    return nullptr;
  }
  if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == IDB_LANGRETRY_RETRY) {
    WinDismissDlg(hwnd, IDB_LANGRETRY_RETRY);  // what the default procedure would do
    return nullptr;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
