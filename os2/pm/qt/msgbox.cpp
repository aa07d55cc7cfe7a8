// The system message box: a dialog made from a template in code, run
// modally, returning the MBID_* of the button pressed.
#include <dialog.h>
#include <os2layer.h>
#include <templates.h>

#include <QFontMetrics>
#include <algorithm>

#include "msgbox_hook.h"
#include "qt_backend.h"

namespace {

// The texts are string literals, so the pointers stay valid for good. A tilde marks the mnemonic,
// and the id is what the box returns for that button.
struct ButtonSpec {
  const char* text;
  USHORT id;
};

// The order is both the order on screen from left to right and the index that MB_DEFBUTTON2 and
// MB_DEFBUTTON3 refer to. The list is never empty: a value without a case gets the OK button.
std::vector<ButtonSpec> ButtonsFor(ULONG style) {
  switch (style & 0x000F) {
    case MB_OKCANCEL:
      return {{"~OK", MBID_OK}, {"Cancel", MBID_CANCEL}};
    case MB_RETRYCANCEL:
      return {{"~Retry", MBID_RETRY}, {"Cancel", MBID_CANCEL}};
    case MB_ABORTRETRYIGNORE:
      return {{"~Abort", MBID_ABORT}, {"~Retry", MBID_RETRY}, {"~Ignore", MBID_IGNORE}};
    case MB_YESNO:
      return {{"~Yes", MBID_YES}, {"~No", MBID_NO}};
    case MB_YESNOCANCEL:
      return {{"~Yes", MBID_YES}, {"~No", MBID_NO}, {"Cancel", MBID_CANCEL}};
    case MB_CANCEL:
      return {{"Cancel", MBID_CANCEL}};
    case MB_ENTER:
      return {{"~Enter", MBID_ENTER}};
    case MB_ENTERCANCEL:
      return {{"~Enter", MBID_ENTER}, {"Cancel", MBID_CANCEL}};
    default:
      return {{"~OK", MBID_OK}};
  }
}

// Lives on the stack of DrawnMessageBox, which destroys the dialog before it returns; the dialog's
// QWL_USER pointer is therefore good for as long as the window exists.
struct BoxState {
  std::vector<ButtonSpec> buttons;
};

MRESULT MessageBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Null until WM_INITDLG has stored the pointer, hence the test under WM_COMMAND.
  auto* state = static_cast<BoxState*>(WinQueryWindowPtr(hwnd, QWL_USER));
  switch (msg) {
    case WM_INITDLG:
      // mp2 is the &state that DrawnMessageBox handed to CreateDialogFromTemplate.
      WinSetWindowPtr(hwnd, QWL_USER, mp2);
      return MRFROMLONG(FALSE);
    case WM_COMMAND: {
      USHORT id = SHORT1FROMMP(mp1);
      if (state && id == DID_CANCEL) {
        // Escape means Cancel where there is one, the only button otherwise.
        bool hasCancel = std::any_of(state->buttons.begin(), state->buttons.end(),
                                     [](auto& b) { return b.id == MBID_CANCEL; });
        if (!hasCancel) {
          // With Yes and No, Escape does nothing and the box stays open; with OK alone it returns
          // MBID_OK. Where there is a Cancel button the id passes through unchanged, which relies
          // on DID_CANCEL and MBID_CANCEL being equal.
          if (state->buttons.size() != 1) return nullptr;
          id = state->buttons.front().id;
        }
      }
      // The id given here becomes the result of WinProcessDlg.
      WinDismissDlg(hwnd, id);
      return nullptr;
    }
    default:
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}

ULONG DrawnMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption,
                      ULONG idWindow, ULONG flStyle) {
  BoxState state{ButtonsFor(flStyle)};
  std::string text = pszText ? pszText : "";
  QFontMetrics fm(pmqt::FontFor(0));
  auto du = pm::DialogUnits();
  // Text width in dialog units, wrapped at about 60 characters.
  int textPx = 0;
  int lines = 0;
  for (const QString& line : QString::fromUtf8(text.c_str()).split('\n')) {
    textPx = std::max(textPx, fm.horizontalAdvance(line));
    // An estimate of the wrapped lines: with an average width of 7 pixels the divisor is 421, so a
    // line of 910 pixels counts as 3 and one of exactly 420 as 1. An empty line still counts as 1.
    lines += 1 + fm.horizontalAdvance(line) / (fm.averageCharWidth() * 60 + 1);
  }
  int maxPx = fm.averageCharWidth() * 60;
  // Multiplied before dividing, to lose less in integer arithmetic.
  int textDuX = std::min(textPx, maxPx) * du.xDen / du.xNum + 8;
  int textDuY = lines * fm.height() * du.yDen / du.yNum + 4;
  // 50 units a button: 44 for the button and 6 for the gap.
  int buttonsDu = static_cast<int>(state.buttons.size()) * 50;
  // Adds a margin of 8 on either side. Three buttons under a short text give 150 + 16 = 166.
  int cx = std::max({textDuX, buttonsDu, 120}) + 16;
  // 28 units below the text for the button row, 8 above it.
  int cy = textDuY + 36;

  os2res::DlgTemplate t;
  t.frame.className = WC_FRAME;
  t.frame.text = pszCaption ? pszCaption : "";
  t.frame.style = FS_DLGBORDER;
  t.frame.frameFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER;
  t.frame.id = static_cast<USHORT>(idWindow);
  // The template is in dialog units, so the screen size is converted before centring. A box larger
  // than the screen starts at 0 instead of a negative position.
  LONG sx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) * du.xDen / du.xNum;
  LONG sy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) * du.yDen / du.yNum;
  t.frame.x = static_cast<SHORT>(std::max<LONG>(0, (sx - cx) / 2));
  t.frame.y = static_cast<SHORT>(std::max<LONG>(0, (sy - cy) / 2));
  t.frame.cx = static_cast<SHORT>(cx);
  t.frame.cy = static_cast<SHORT>(cy);
  os2res::DlgItem label;
  label.className = WC_STATIC;
  label.text = text;
  label.style = WS_VISIBLE | SS_TEXT | DT_LEFT | DT_TOP | DT_WORDBREAK;
  label.id = 1;
  label.x = 8;
  // y counts from the bottom: the buttons reach from 6 to 20, and the text begins 8 above them.
  label.y = 28;
  label.cx = static_cast<SHORT>(cx - 16);
  label.cy = static_cast<SHORT>(textDuY);
  t.frame.children.push_back(label);
  int defaultIndex = (flStyle & MB_DEFBUTTON3) ? 2 : (flStyle & MB_DEFBUTTON2) ? 1 : 0;
  for (size_t i = 0; i < state.buttons.size(); ++i) {
    os2res::DlgItem b;
    b.className = WC_BUTTON;
    b.text = state.buttons[i].text;
    b.style = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON |
              (static_cast<int>(i) == defaultIndex ? BS_DEFAULT : 0);
    b.id = state.buttons[i].id;
    // Gives 8, 58 and 108 for three buttons.
    b.x = static_cast<SHORT>(8 + 50 * i);
    b.y = 6;
    b.cx = 44;
    b.cy = 14;
    t.frame.children.push_back(b);
  }
  HWND dlg = pm::CreateDialogFromTemplate(hwndParent ? hwndParent : HWND_DESKTOP, hwndOwner,
                                          MessageBoxProc, t, &state);
  if (!dlg) return MBID_ERROR;
  if (HWND def = WinWindowFromID(dlg, state.buttons[defaultIndex].id))
    WinSetFocus(HWND_DESKTOP, def);
  ULONG result = WinProcessDlg(dlg);
  // Dismissing only hides the dialog and ends the modal loop; the window must still be destroyed,
  // and before state goes out of scope.
  WinDestroyWindow(dlg);
  return result;
}

// Installed with the backend: with visible windows the box is a dialog.
struct MessageBoxInstaller {
  // Runs during static initialization, so linking this file in is enough to install the handler.
  MessageBoxInstaller() { pm::SetMessageBoxHandler(DrawnMessageBox); }
} messageBoxInstaller;

}  // namespace
