// Keys, list commands and the "%" switch of the filter boxes. Keys reach the
// entry part of a combo box, which is a window of its own: its subclass
// hands key releases to the box's procedure.
#include "mainwin/filter_boxes.h"

#include <cstring>

#include "lang/layout/search_ids.h"
#include "mainwin/mainwin.h"
#include "search/messages.h"
#include "settings/history.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/settings_store.h"

namespace {

constexpr USHORT CMD_REMOVEENTRY = 53;
constexpr USHORT CMD_REMOVEALL = 54;
constexpr USHORT CMD_POPUP_SUBDIRS = 70;
constexpr USHORT CMD_POPUP_CASE = 122;
constexpr ULONG kNoneEntryText = 1112;
constexpr ULONG kBoxTextSize = 129;

PFNWP oldNameProc = nullptr, oldEnvProc = nullptr, oldTextProc = nullptr;
PFNWP oldNameEntryProc = nullptr, oldEnvEntryProc = nullptr, oldTextEntryProc = nullptr;

// A key released in an entry part is shown to its box as well.
MRESULT EntryForward(PFNWP old, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CHAR) {
    MRESULT r = old(hwnd, msg, mp1, mp2);
    WinSendMsg(WinQueryWindow(hwnd, QW_PARENT), WM_CHAR, mp1, mp2);
    return r;
  }
  return old(hwnd, msg, mp1, mp2);
}

MRESULT NameEntryProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return EntryForward(oldNameEntryProc, hwnd, msg, mp1, mp2);
}
MRESULT EnvEntryProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return EntryForward(oldEnvEntryProc, hwnd, msg, mp1, mp2);
}
MRESULT TextEntryProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return EntryForward(oldTextEntryProc, hwnd, msg, mp1, mp2);
}

void BoxText(HWND box, PSZ text) {
  text[0] = '\0';
  WinQueryWindowText(box, kBoxTextSize, text);
}

void PlaceCursor(HWND box, SHORT at) {
  WinSendMsg(WinWindowFromID(box, CBID_EDIT), EM_SETSEL, MPFROM2SHORT(at, at), 0);
}

// Removes the selected list line of a box; the history follows.
void RemoveSelected(HWND box, void (*remove)(PCSZ)) {
  SHORT at = static_cast<SHORT>(
      SHORT1FROMMR(WinSendMsg(box, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)));
  if (at < 0) return;
  CHAR text[kBoxTextSize] = "";
  WinSendMsg(box, LM_QUERYITEMTEXT, MPFROM2SHORT(at, sizeof text), MPFROMP(text));
  WinSendMsg(box, LM_DELETEITEM, MPFROMSHORT(at), 0);
  WinSetWindowText(box, "");
  remove(text);
}

}  // namespace

void SubclassFilterBoxes(HWND dlg) {
  struct Box {
    ULONG id;
    PFNWP proc, entry;
    PFNWP *old, *oldEntry;
  } boxes[] = {
      {IDC_FILENAME, FileNameBoxProc, NameEntryProc, &oldNameProc, &oldNameEntryProc},
      {IDC_ENVNAME, EnvNameListProc, EnvEntryProc, &oldEnvProc, &oldEnvEntryProc},
      {IDC_FILETEXT, FileTextBoxProc, TextEntryProc, &oldTextProc, &oldTextEntryProc},
  };
  for (const Box& b : boxes) {
    HWND box = WinWindowFromID(dlg, b.id);
    if (!box) continue;
    *b.old = WinSubclassWindow(box, b.proc);
    if (HWND entry = WinWindowFromID(box, CBID_EDIT))
      *b.oldEntry = WinSubclassWindow(entry, b.entry);
  }
}

MRESULT FileNameBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  try {
    switch (msg) {
      case WM_CHAR: {
        if (!(CHARMSG_FS(mp1) & KC_KEYUP)) return 0;  // the entry part has handled it
        CHAR text[kBoxTextSize];
        BoxText(hwnd, text);
        if (std::strcmp(text, "%") == 0) {
          WinSendMsg(hwnd, CBM_SHOWLIST, MPFROMSHORT(FALSE), 0);
          WinPostMsg(hwnd, UM_SWITCHBOX, 0, 0);
        } else {
          WinShowWindow(hwnd, TRUE);
        }
        return 0;
      }
      case UM_SWITCHBOX: {
        HWND env = WinWindowFromID(WinQueryWindow(hwnd, QW_PARENT), IDC_ENVNAME);
        WinShowWindow(hwnd, FALSE);
        WinShowWindow(env, TRUE);
        WinSetFocus(HWND_DESKTOP, env);
        WinSetWindowText(env, "%");
        WinSendMsg(env, CBM_SHOWLIST, MPFROMSHORT(TRUE), 0);
        WinPostMsg(hwnd, UM_PLACECURSOR, 0, 0);
        return 0;
      }
      case UM_PLACECURSOR:
        PlaceCursor(WinWindowFromID(WinQueryWindow(hwnd, QW_PARENT), IDC_ENVNAME), 1);
        return 0;
      case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
          case CMD_REMOVEENTRY:
            RemoveSelected(hwnd, RemoveFilename);
            return 0;
          case CMD_REMOVEALL:
            WinSendMsg(hwnd, LM_DELETEALL, 0, 0);
            WinSetWindowText(hwnd, "");
            RemoveAllFilenames();
            return 0;
          case CMD_POPUP_SUBDIRS:
            subdirflg = !subdirflg;
            if (hwndNamePopup) (void)WinCheckMenuItem(hwndNamePopup, CMD_POPUP_SUBDIRS, subdirflg);
            if (hwndMenu) (void)WinCheckMenuItem(hwndMenu, CMD_SUBDIRS, subdirflg);
            return 0;
        }
        break;
    }
  } catch (...) {
    return 0;
  }
  return oldNameProc(hwnd, msg, mp1, mp2);
}

MRESULT EnvNameListProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  try {
    switch (msg) {
      case WM_CHAR: {
        if (!(CHARMSG_FS(mp1) & KC_KEYUP)) return 0;  // the entry part has handled it
        CHAR text[kBoxTextSize];
        BoxText(hwnd, text);
        if (text[0] == '%') {
          WinShowWindow(hwnd, TRUE);
        } else {
          WinSendMsg(hwnd, CBM_SHOWLIST, MPFROMSHORT(FALSE), 0);
          WinShowWindow(WinWindowFromID(WinQueryWindow(hwnd, QW_PARENT), IDC_FILENAME), TRUE);
          WinPostMsg(hwnd, UM_SWITCHBOX, 0, 0);
        }
        return 0;
      }
      case UM_SWITCHBOX: {
        HWND name = WinWindowFromID(WinQueryWindow(hwnd, QW_PARENT), IDC_FILENAME);
        WinShowWindow(hwnd, FALSE);
        WinSetWindowText(hwnd, "");  // an empty box 529 lets the search read box 500
        WinSetFocus(HWND_DESKTOP, name);
        WinSetWindowText(name, "");
        WinSendMsg(name, CBM_SHOWLIST, MPFROMSHORT(TRUE), 0);
        WinPostMsg(hwnd, UM_PLACECURSOR, 0, 0);
        return 0;
      }
      case UM_PLACECURSOR:
        PlaceCursor(WinWindowFromID(WinQueryWindow(hwnd, QW_PARENT), IDC_FILENAME), 0);
        return 0;
    }
  } catch (...) {
    return 0;
  }
  return oldEnvProc(hwnd, msg, mp1, mp2);
}

MRESULT FileTextBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  try {
    switch (msg) {
      case WM_CHAR:
        WinPostMsg(hwnd, UM_TEXTTYPED, 0, 0);
        return 0;
      case UM_TEXTTYPED:
        if (!WinSendMsg(hwnd, CBM_ISLISTSHOWING, 0, 0))
          WinSendMsg(hwnd, CBM_SHOWLIST, MPFROMSHORT(TRUE), 0);
        return 0;
      case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
          case CMD_REMOVEENTRY:
            RemoveSelected(hwnd, RemoveFileText);
            return 0;
          case CMD_REMOVEALL:
            WinSendMsg(hwnd, LM_DELETEALL, 0, 0);
            WinSendMsg(hwnd, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING),
                       MPFROMP(GetMsgString(kNoneEntryText)));
            RemoveAllFileText();
            return 0;
          case CMD_POPUP_CASE:
            caseflg = !caseflg;
            if (hwndTextPopup) (void)WinCheckMenuItem(hwndTextPopup, CMD_POPUP_CASE, caseflg);
            if (hwndMenu) (void)WinCheckMenuItem(hwndMenu, CMD_IGNORECASE, caseflg);
            return 0;
        }
        break;
    }
  } catch (...) {
    return 0;
  }
  return oldTextProc(hwnd, msg, mp1, mp2);
}
