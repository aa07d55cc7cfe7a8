// Keys, pop-up menus, edit and list commands and the "%" switch of the
// filter boxes. Keys reach the entry part of a combo box, which is a window
// of its own: its subclass hands key releases to the box's procedure.
#include "mainwin/filter_boxes.h"

#include <cstring>

#include "lang/layout/search_ids.h"
#include "mainwin/mainwin.h"
#include "results/results.h"
#include "search/messages.h"
#include "settings/help.h"
#include "settings/history.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/settings_store.h"
#include "settings/settings_window.h"

namespace {

constexpr USHORT CMD_REMOVEENTRY = 53;
constexpr USHORT CMD_REMOVEALL = 54;
constexpr USHORT CMD_POPUP_SUBDIRS = 70;
constexpr USHORT CMD_EDIT_PASTE = 71;
constexpr USHORT CMD_EDIT_COPY = 72;
constexpr USHORT CMD_EDIT_COPYALL = 73;
constexpr USHORT CMD_EDIT_CUT = 74;
constexpr USHORT CMD_SELECTSAVED = 75;
constexpr USHORT CMD_POPUP_CASE = 122;
constexpr ULONG kNoneEntryText = 1112;
constexpr ULONG kBoxTextSize = 129;
// "Copy all" and the text test select this far: past the end of any entry.
constexpr SHORT kSelectAllEnd = 100;
constexpr ULONG kPopupFlags =
    PU_KEYBOARD | PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2 | PU_HCONSTRAIN | PU_VCONSTRAIN;
// The line height until the dialog has measured its font.
constexpr LONG kFallbackLineHeight = 16;

// One subclassed box: the procedures it had before, and its text at the
// last right click (up to 128 characters), which command 75 selects.
struct BoxState {
  PFNWP old = nullptr;
  PFNWP oldEntry = nullptr;
  CHAR saved[kBoxTextSize] = "";
};
BoxState nameBox, envBox, textBox;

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
  return EntryForward(nameBox.oldEntry, hwnd, msg, mp1, mp2);
}
MRESULT EnvEntryProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return EntryForward(envBox.oldEntry, hwnd, msg, mp1, mp2);
}
MRESULT TextEntryProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return EntryForward(textBox.oldEntry, hwnd, msg, mp1, mp2);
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

void ToggleSubdirs() {
  subdirflg = !subdirflg;
  if (hwndNamePopup) (void)WinCheckMenuItem(hwndNamePopup, CMD_POPUP_SUBDIRS, subdirflg);
  if (hwndMenu) (void)WinCheckMenuItem(hwndMenu, CMD_SUBDIRS, subdirflg);
}

// Paste, copy, copy all and cut on the box's entry part; false for other
// commands.
bool EditCommand(HWND box, USHORT command) {
  switch (command) {
    case CMD_EDIT_PASTE:
      WinSendMsg(box, EM_PASTE, 0, 0);
      return true;
    case CMD_EDIT_COPY:
      WinSendMsg(box, EM_COPY, 0, 0);
      return true;
    case CMD_EDIT_COPYALL:
      WinSendMsg(box, EM_SETSEL, MPFROM2SHORT(0, kSelectAllEnd), 0);
      WinSendMsg(box, EM_COPY, 0, 0);
      return true;
    case CMD_EDIT_CUT:
      WinSendMsg(box, EM_CUT, 0, 0);
      return true;
    default:
      return false;
  }
}

// The entry of the last right click becomes the list's selection again.
void SelectSavedText(HWND box, PCSZ saved) {
  SHORT at = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(
      box, LM_SEARCHSTRING, MPFROM2SHORT(LSS_CASESENSITIVE, LIT_FIRST), MPFROMP(saved))));
  if (at >= 0) WinSendMsg(box, LM_SELECTITEM, MPFROMSHORT(at), MPFROMLONG(TRUE));
}

LONG LineHeight(HWND box) {
  if (cyChar > 0) return cyChar;
  FONTMETRICS fm{};
  HPS hps = WinGetPS(box);
  bool measured = GpiQueryFontMetrics(hps, sizeof fm, &fm) && fm.lMaxBaselineExt > 0;
  WinReleasePS(hps);
  return measured ? fm.lMaxBaselineExt : kFallbackLineHeight;
}

// What a right click on a box's dropped list does.
enum class ListClick {
  kHistoryMenu,             // select the line and offer menu 4
  kHistoryMenuUnlessBlank,  // the same, but not on lines that begin with a blank
  kNothing,
};

// A right click on a box, at a point in the box's rectangle (which holds the
// dropped list below the entry part). The lines are counted in lines of the
// dialog font from the top of the list; a negative line is the entry part.
MRESULT RightClick(HWND box, MPARAM mp1, BoxState& state, HWND entryMenu, ListClick onList) {
  BoxText(box, state.saved);
  LONG x = static_cast<SHORT>(SHORT1FROMMP(mp1));
  LONG y = static_cast<SHORT>(SHORT2FROMMP(mp1));
  LONG cy = LineHeight(box);
  RECTL rect{};
  WinQueryWindowRect(box, &rect);
  LONG line = ((rect.yTop - rect.yBottom) / cy - 2) - y / cy;
  if (line < 0) {
    if (!entryMenu) return 0;
    EnableCopyPopUpMenuItems(box, entryMenu);
    WinPopupMenu(box, box, entryMenu, x + cxChar * 3 / 2, y - cy * 11 / 2, 0, kPopupFlags);
    return 0;
  }
  if (onList == ListClick::kNothing) return 0;
  SHORT top = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(box, LM_QUERYTOPINDEX, 0, 0)));
  if (top < 0) return 0;  // an empty list
  SHORT item = static_cast<SHORT>(top + line);
  if (onList == ListClick::kHistoryMenuUnlessBlank) {
    CHAR start[3] = "";
    WinSendMsg(box, LM_QUERYITEMTEXT, MPFROM2SHORT(item, sizeof start), MPFROMP(start));
    if (start[0] == ' ') return 0;  // " (none)" is no entry to remove
  }
  if (WinSendMsg(box, LM_SELECTITEM, MPFROMSHORT(item), MPFROMLONG(TRUE)) && hwndHistoryPopup)
    WinPopupMenu(box, box, hwndHistoryPopup, rect.xRight + 2, y - cy * 3 / 2, 0, kPopupFlags);
  WinSendMsg(box, CBM_SHOWLIST, MPFROMSHORT(TRUE), 0);
  return 0;
}

// Box 529 stays while its text begins with "%"; otherwise box 500 returns.
void CheckEnvText(HWND hwnd) {
  CHAR text[kBoxTextSize];
  BoxText(hwnd, text);
  if (text[0] == '%') {
    WinShowWindow(hwnd, TRUE);
    return;
  }
  WinSendMsg(hwnd, CBM_SHOWLIST, MPFROMSHORT(FALSE), 0);
  WinShowWindow(WinWindowFromID(WinQueryWindow(hwnd, QW_PARENT), IDC_FILENAME), TRUE);
  WinPostMsg(hwnd, UM_SWITCHBOX, 0, 0);
}

// The histories' view of the two lists.
LONG SearchHistoryItem(LHANDLE dlg, ULONG id, PCSZ text) {
  return static_cast<SHORT>(
      SHORT1FROMMR(WinSendMsg(WinWindowFromID(dlg, id), LM_SEARCHSTRING,
                              MPFROM2SHORT(LSS_CASESENSITIVE, LIT_FIRST), MPFROMP(text))));
}
void DeleteHistoryItem(LHANDLE dlg, ULONG id, LONG index) {
  WinSendMsg(WinWindowFromID(dlg, id), LM_DELETEITEM, MPFROMSHORT(index), 0);
}
LONG InsertHistoryItem(LHANDLE dlg, ULONG id, PCSZ text) {
  return static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(
      WinWindowFromID(dlg, id), LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP(text))));
}

}  // namespace

void ConnectHistoryLists() {
  HistoryList = {SearchHistoryItem, DeleteHistoryItem, InsertHistoryItem};
}

void EnableCopyPopUpMenuItems(HWND entry, HWND menu) {
  MRESULT was = WinSendMsg(entry, EM_QUERYSEL, 0, 0);
  SHORT first = static_cast<SHORT>(SHORT1FROMMR(was));
  SHORT last = static_cast<SHORT>(SHORT2FROMMR(was));
  // Whether there is text at all shows as a selection of everything.
  WinSendMsg(entry, EM_SETSEL, MPFROM2SHORT(0, kSelectAllEnd), 0);
  MRESULT all = WinSendMsg(entry, EM_QUERYSEL, 0, 0);
  bool hasText = SHORT1FROMMR(all) != SHORT2FROMMR(all);
  WinSendMsg(entry, EM_SETSEL, MPFROM2SHORT(first, last), 0);
  bool hasSelection = first != last;
  ULONG info = 0;
  bool clipboardText = WinQueryClipbrdFmtInfo(hab, CF_TEXT, &info);
  WinEnableMenuItem(menu, CMD_EDIT_COPY, hasSelection);
  WinEnableMenuItem(menu, CMD_EDIT_CUT, hasSelection);
  WinEnableMenuItem(menu, CMD_EDIT_COPYALL, hasText);
  WinEnableMenuItem(menu, CMD_EDIT_PASTE, clipboardText);
}

void SubclassFilterBoxes(HWND dlg) {
  struct Box {
    ULONG id;
    PFNWP proc, entry;
    BoxState* state;
  } boxes[] = {
      {IDC_FILENAME, FileNameBoxProc, NameEntryProc, &nameBox},
      {IDC_ENVNAME, EnvNameListProc, EnvEntryProc, &envBox},
      {IDC_FILETEXT, FileTextBoxProc, TextEntryProc, &textBox},
  };
  for (const Box& b : boxes) {
    HWND box = WinWindowFromID(dlg, b.id);
    if (!box) continue;
    b.state->old = WinSubclassWindow(box, b.proc);
    if (HWND entry = WinWindowFromID(box, CBID_EDIT))
      b.state->oldEntry = WinSubclassWindow(entry, b.entry);
  }
}

MRESULT FileNameBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  try {
    switch (msg) {
      case WM_BUTTON2DOWN:
        return RightClick(hwnd, mp1, nameBox, hwndNamePopup, ListClick::kHistoryMenu);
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
      case WM_HELP:
        ShowHelp(HM_HELP_CONTENTS, 0, 0);
        return 0;
      case WM_COMMAND: {
        USHORT command = SHORT1FROMMP(mp1);
        if (EditCommand(hwnd, command)) return 0;
        switch (command) {
          case CMD_REMOVEENTRY:
            RemoveSelected(hwnd, RemoveFilename);
            return 0;
          case CMD_REMOVEALL:
            WinSendMsg(hwnd, LM_DELETEALL, 0, 0);
            WinSetWindowText(hwnd, "");
            RemoveAllFilenames();
            return 0;
          case CMD_POPUP_SUBDIRS:
            ToggleSubdirs();
            return 0;
          case CMD_SELECTSAVED:
            SelectSavedText(hwnd, nameBox.saved);
            WinSendMsg(hwnd, CBM_SHOWLIST, MPFROMSHORT(FALSE), 0);
            return 0;
        }
        break;
      }
    }
  } catch (...) {
    return 0;
  }
  return nameBox.old(hwnd, msg, mp1, mp2);
}

MRESULT EnvNameListProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  try {
    switch (msg) {
      case WM_BUTTON2DOWN:
        return RightClick(hwnd, mp1, envBox, hwndNamePopup, ListClick::kNothing);
      case WM_CHAR:
        if (!(CHARMSG_FS(mp1) & KC_KEYUP)) return 0;  // the entry part has handled it
        CheckEnvText(hwnd);
        return 0;
      case WM_COMMAND: {
        USHORT command = SHORT1FROMMP(mp1);
        if (command == CMD_POPUP_SUBDIRS) {
          ToggleSubdirs();
        } else if (!EditCommand(hwnd, command)) {
          break;
        }
        // A cut or paste may have taken the "%" away.
        CheckEnvText(hwnd);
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
  return envBox.old(hwnd, msg, mp1, mp2);
}

MRESULT FileTextBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  try {
    switch (msg) {
      case WM_BUTTON2DOWN:
        return RightClick(hwnd, mp1, textBox, hwndTextPopup, ListClick::kHistoryMenuUnlessBlank);
      case WM_CHAR:
        WinPostMsg(hwnd, UM_TEXTTYPED, 0, 0);
        return 0;
      case UM_TEXTTYPED:
        if (!WinSendMsg(hwnd, CBM_ISLISTSHOWING, 0, 0))
          WinSendMsg(hwnd, CBM_SHOWLIST, MPFROMSHORT(TRUE), 0);
        return 0;
      case WM_COMMAND: {
        USHORT command = SHORT1FROMMP(mp1);
        if (EditCommand(hwnd, command)) return 0;
        switch (command) {
          case CMD_REMOVEENTRY:
            RemoveSelected(hwnd, RemoveFileText);
            return 0;
          case CMD_REMOVEALL:
            WinSendMsg(hwnd, LM_DELETEALL, 0, 0);
            WinSendMsg(hwnd, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING),
                       MPFROMP(GetMsgString(kNoneEntryText)));
            RemoveAllFileText();
            return 0;
          case CMD_SELECTSAVED:
            SelectSavedText(hwnd, textBox.saved);
            return 0;
          case CMD_POPUP_CASE:
            caseflg = !caseflg;
            if (hwndTextPopup) (void)WinCheckMenuItem(hwndTextPopup, CMD_POPUP_CASE, caseflg);
            if (hwndMenu) (void)WinCheckMenuItem(hwndMenu, CMD_IGNORECASE, caseflg);
            return 0;
        }
        break;
      }
    }
  } catch (...) {
    return 0;
  }
  return textBox.old(hwnd, msg, mp1, mp2);
}
