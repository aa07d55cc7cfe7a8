// Dialogs: creation from templates, the modal loop, dismissal, the default
// dialog procedure and the dialog item helpers.
#include "dialog.h"

#include <os2layer.h>
#include <templates.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend.h"
#include "mnemonic.h"
#include "thread_state.h"

namespace pm {

namespace {

// Set by WinLoadDlg just around the creation call and 0 at other times. Being thread-local, it
// keeps dialogs that two threads load at once from seeing each other's module.
thread_local HMODULE templateModule = 0;

// Multiplies before dividing, because the integer division drops the fraction: at a scale of 3/2,
// 5 units give 15/2 = 7 pixels, while dividing first would give 5.
LONG ToPixelsX(LONG du) { return du * DialogUnits().xNum / DialogUnits().xDen; }
LONG ToPixelsY(LONG du) { return du * DialogUnits().yNum / DialogUnits().yDen; }

// A PRESPARAMS block for WinCreateWindow from the template's attributes.
std::vector<BYTE> PresParamBlock(const std::vector<os2res::PresParam>& params) {
  // The block starts with a ULONG kept free for the byte count, which is known only after the
  // loop. Each attribute then follows as id, value length and the value bytes, without padding.
  std::vector<BYTE> block(sizeof(ULONG), 0);
  for (const auto& p : params) {
    ULONG id = p.id, cb = static_cast<ULONG>(p.value.size());
    const BYTE* idb = reinterpret_cast<const BYTE*>(&id);
    const BYTE* cbb = reinterpret_cast<const BYTE*>(&cb);
    block.insert(block.end(), idb, idb + sizeof id);
    block.insert(block.end(), cbb, cbb + sizeof cb);
    block.insert(block.end(), p.value.begin(), p.value.end());
  }
  // The count leaves out its own ULONG. With 4-byte ULONGs, one attribute with a 4-byte value
  // makes a block of 16 bytes and a count of 12.
  ULONG total = static_cast<ULONG>(block.size() - sizeof(ULONG));
  std::memcpy(block.data(), &total, sizeof total);
  return block;
}

// Nested items get the enclosing control as parent, but the owner stays the dialog at every depth.
void CreateItems(HWND parent, HWND owner, const std::vector<os2res::DlgItem>& items) {
  for (const auto& item : items) {
    std::vector<BYTE> pres = PresParamBlock(item.presParams);
    PVOID ctl = item.ctlData.empty() ? nullptr : const_cast<BYTE*>(item.ctlData.data());
    // Items are stacked in template order: the first one is the top of the
    // z-order and the first in the tab order.
    HWND hwnd = WinCreateWindow(parent, item.className.c_str(), item.text.c_str(), item.style,
                                ToPixelsX(item.x), ToPixelsY(item.y), ToPixelsX(item.cx),
                                ToPixelsY(item.cy), owner, HWND_BOTTOM, item.id, ctl,
                                item.presParams.empty() ? nullptr : pres.data());
    // An item that could not be created is skipped together with its children; its siblings are
    // still made.
    if (hwnd && !item.children.empty()) CreateItems(hwnd, owner, item.children);
  }
}

bool IsPushButton(const WindowPtr& w) {
  // The primary style is a number in the low bits, not a set of flags, so it has to be masked out
  // and compared as a whole. A null record counts as no push button.
  return w && w->className == WC_BUTTON && (w->style & BS_PRIMARYSTYLES) == BS_PUSHBUTTON;
}

HWND DefaultButton(HWND dlg) {
  for (HWND h : ChildrenOf(dlg)) {
    WindowPtr w = FindWindow(h);
    if (IsPushButton(w) && (w->style & BS_DEFAULT) && !(w->style & WS_DISABLED)) return h;
  }
  return 0;
}

bool IsTabStop(HWND h) {
  WindowPtr w = FindWindow(h);
  // Tests the window's own style bits, not whether it can be seen on screen, so controls qualify
  // while their dialog is still hidden.
  return w && (w->style & WS_TABSTOP) && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
}

// Searches the children as a ring. The last step comes back to the starting item, so a lone tab
// stop is its own successor, and 0 means that no child is a tab stop.
HWND NextTabItem(HWND dlg, HWND from, bool forward) {
  std::vector<HWND> items = ChildrenOf(dlg);
  if (items.empty()) return 0;
  size_t n = items.size();
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    if (items[i] == from) start = i;
  }
  for (size_t step = 1; step <= n; ++step) {
    // Adding n before subtracting keeps the unsigned index from going below zero: with four items,
    // one step back from 0 is (0 + 4 - 1) % 4 = 3, and one step forward from 3 is 0.
    size_t i = forward ? (start + step) % n : (start + n - step) % n;
    if (IsTabStop(items[i])) return items[i];
  }
  return 0;
}

}  // namespace

HWND CreateDialogFromTemplate(HWND parent, HWND owner, PFNWP dlgProc,
                              const os2res::DlgTemplate& tmpl, PVOID createParams) {
  const os2res::DlgItem& f = tmpl.frame;
  FRAMECDATA fcd{};
  fcd.cb = sizeof fcd;
  fcd.flCreateFlags = f.frameFlags;
  std::vector<BYTE> pres = PresParamBlock(f.presParams);
  const char* cls = f.className.empty() ? WC_FRAME : f.className.c_str();
  // The frame is created hidden even if the template says WS_VISIBLE, so that it appears only
  // after its controls exist and WM_INITDLG has filled them.
  HWND dlg = WinCreateWindow(parent, cls, f.text.c_str(), f.style & ~WS_VISIBLE, ToPixelsX(f.x),
                             ToPixelsY(f.y), ToPixelsX(f.cx), ToPixelsY(f.cy), owner, HWND_TOP,
                             f.id, &fcd, f.presParams.empty() ? nullptr : pres.data());
  if (!dlg) return 0;
  {
    std::lock_guard lock(RegistryLock());
    WindowPtr w = FindWindow(dlg);
    w->isDialog = true;
    // The dialog procedure takes over only now, so messages sent while the frame itself was being
    // created do not reach it. It is in place before the controls are made, since they have the
    // dialog as owner.
    w->proc = dlgProc ? dlgProc : WinDefDlgProc;
    NoteRouteChange();
  }
  CreateItems(dlg, dlg, f.children);
  HWND first = WinEnumDlgItem(dlg, 0, EDI_FIRSTTABITEM);
  // A nonzero answer means that the procedure has placed the focus itself, and the default focus
  // below is then left out.
  bool focusTaken = WinSendMsg(dlg, WM_INITDLG, MPFROMHWND(first), createParams) != nullptr;
  // The procedure may have destroyed the dialog during WM_INITDLG; the caller must not get a dead
  // handle.
  if (!WinIsWindow(0, dlg)) return 0;
  if (f.style & WS_VISIBLE) WinShowWindow(dlg, TRUE);
  if (!focusTaken && first) WinSetFocus(HWND_DESKTOP, first);
  return dlg;
}

HMODULE TemplateModule() { return templateModule; }

}  // namespace pm

using namespace pm;

extern "C" {

HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams) {
  os2layer::CheckPoint();
  os2res::DlgTemplate tmpl;
  if (!os2res::LoadDialogTemplate(hmod, idDlg, tmpl)) return 0;
  // A dialog procedure may load another dialog while its own is built.
  HMODULE outer = templateModule;
  templateModule = hmod;
  HWND dlg = CreateDialogFromTemplate(hwndParent, hwndOwner, pfnDlgProc, tmpl, pCreateParams);
  // Restored only after WM_INITDLG has run, so controls that the procedure adds there still find
  // the module. A modal loop started later no longer sees it.
  templateModule = outer;
  return dlg;
}

ULONG WinProcessDlg(HWND hwndDlg) {
  os2layer::CheckPoint();
  WindowPtr w = FindWindow(hwndDlg);
  // Only the thread that owns the dialog may run its loop, because WinGetMsg reads the calling
  // thread's queue.
  if (!w || !w->isDialog || w->thread != &CurrentThread()) return DID_ERROR;
  HAB hab = HabOf(CurrentThread());
  {
    // A dialog dismissed before its loop (in WM_INITDLG, say) never shows;
    // the flag is cleared so that the same window can be processed again.
    std::lock_guard lock(RegistryLock());
    if (w->dismissed) {
      w->dismissed = false;
      return w->dlgResult;
    }
  }
  Backend* b = CurrentBackend();
  if (b && w->native) b->SetModal(*w, true);
  WinShowWindow(hwndDlg, TRUE);
  // Focus that is already inside the dialog, for instance set during WM_INITDLG, is left where it
  // is.
  if (!WinQueryFocus(HWND_DESKTOP) || !WinIsChild(WinQueryFocus(HWND_DESKTOP), hwndDlg)) {
    if (HWND first = WinEnumDlgItem(hwndDlg, 0, EDI_FIRSTTABITEM)) WinSetFocus(HWND_DESKTOP, first);
  }
  QMSG q;
  for (;;) {
    {
      std::lock_guard lock(RegistryLock());
      // Checked before each wait, as any dispatched message may dismiss or destroy the dialog. The
      // record is still read through w afterwards, so w has to outlive the window.
      if (w->dismissed || !FindWindow(hwndDlg)) break;
    }
    // The filter is open, so the thread's other windows keep getting their messages while the
    // dialog runs.
    if (!WinGetMsg(hab, &q, 0, 0, 0)) {
      // WM_QUIT ends the dialog; the outer loop still gets its WM_QUIT.
      WinPostQueueMsg(HmqOf(CurrentThread()), WM_QUIT, q.mp1, q.mp2);
      std::lock_guard lock(RegistryLock());
      // A result that a dismissal has already stored wins over DID_ERROR.
      if (!w->dismissed) w->dlgResult = DID_ERROR;
      break;
    }
    WinDispatchMsg(hab, &q);
  }
  // The modal state is undone only while the window still exists; a handler may have destroyed it
  // inside the loop.
  if (b && w->native && FindWindow(hwndDlg)) b->SetModal(*w, false);
  std::lock_guard lock(RegistryLock());
  w->dismissed = false;
  return w->dlgResult;
}

ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams) {
  HWND dlg = WinLoadDlg(hwndParent, hwndOwner, pfnDlgProc, hmod, idDlg, pCreateParams);
  if (!dlg) return DID_ERROR;
  ULONG result = WinProcessDlg(dlg);
  // Dismissing only hides the dialog, so the window has to be destroyed here, after the result has
  // been read.
  WinDestroyWindow(dlg);
  return result;
}

BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult) {
  os2layer::CheckPoint();
  WindowPtr w = FindWindow(hwndDlg);
  if (!w || !w->isDialog) return FALSE;
  {
    // Flag and result change under one lock, so the modal loop cannot see the dismissal without
    // its result.
    std::lock_guard lock(RegistryLock());
    w->dismissed = true;
    w->dlgResult = usResult;
  }
  WinShowWindow(hwndDlg, FALSE);
  // Wakes the modal loop if the dismissal came from elsewhere.
  WinPostMsg(hwndDlg, WM_NULL, nullptr, nullptr);
  return TRUE;
}

MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      return MRFROMLONG(FALSE);
    case WM_COMMAND:
      // Any command that the dialog's own procedure passes on ends the dialog, with the command id
      // as result. A procedure that wants to stay open must handle the command itself.
      WinDismissDlg(hwndDlg, SHORT1FROMMP(mp1));
      return nullptr;
    case WM_CLOSE:
      // Closing is turned into a Cancel command and posted to the dialog, so its procedure can
      // treat both in one place.
      WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
      return nullptr;
    case WM_CHAR: {
      USHORT fs = CHARMSG_FS(mp1);
      if (fs & KC_KEYUP) return MRFROMLONG(FALSE);
      // Mnemonics come before the virtual-key test, because a character key need not carry
      // KC_VIRTUALKEY.
      if (HandleMnemonicKey(hwndDlg, mp1, mp2)) return MRFROMLONG(TRUE);
      if (!(fs & KC_VIRTUALKEY)) return MRFROMLONG(FALSE);
      switch (CHARMSG_VKEY(mp2)) {
        case VK_ESC:
          WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL),
                     MPFROM2SHORT(CMDSRC_OTHER, FALSE));
          return MRFROMLONG(TRUE);
        case VK_ENTER:
        case VK_NEWLINE: {
          HWND focus = WinQueryFocus(HWND_DESKTOP);
          WindowPtr fw = FindWindow(focus);
          // Enter goes to the push button that has the focus if it is a direct child of the
          // dialog, otherwise to the first enabled default button. With neither, the key is
          // reported as not handled.
          HWND button = IsPushButton(fw) && fw->parent == hwndDlg ? focus : DefaultButton(hwndDlg);
          if (!button) return MRFROMLONG(FALSE);
          WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(WinQueryWindowUShort(button, QWS_ID)),
                     MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
          return MRFROMLONG(TRUE);
        }
        case VK_TAB:
        case VK_BACKTAB: {
          bool forward = CHARMSG_VKEY(mp2) == VK_TAB && !(fs & KC_SHIFT);
          HWND next = NextTabItem(hwndDlg, WinQueryFocus(HWND_DESKTOP), forward);
          if (next) WinSetFocus(HWND_DESKTOP, next);
          // The key counts as handled even when there was no tab stop to move to.
          return MRFROMLONG(TRUE);
        }
        default:
          return MRFROMLONG(FALSE);
      }
    }
    default:
      return FrameWndProc(hwndDlg, msg, mp1, mp2);
  }
}

MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2) {
  HWND item = WinWindowFromID(hwndDlg, idItem);
  return item ? WinSendMsg(item, msg, mp1, mp2) : nullptr;
}

BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText) {
  HWND item = WinWindowFromID(hwndDlg, idItem);
  return item ? WinSetWindowText(item, pszText) : FALSE;
}

ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer) {
  HWND item = WinWindowFromID(hwndDlg, idItem);
  if (!item) {
    // Leaves an empty string for callers that use the buffer without looking at the returned
    // length.
    if (pchBuffer && cchBufferMax > 0) *pchBuffer = '\0';
    return 0;
  }
  return static_cast<ULONG>(WinQueryWindowText(item, cchBufferMax, pchBuffer));
}

BOOL WinSetDlgItemShort(HWND hwndDlg, ULONG idItem, USHORT usValue, BOOL fSigned) {
  char text[16];
  // The same bits print differently: 65535 gives "-1" when signed and "65535" when not.
  if (fSigned) {
    std::snprintf(text, sizeof text, "%d", static_cast<SHORT>(usValue));
  } else {
    std::snprintf(text, sizeof text, "%u", usValue);
  }
  return WinSetDlgItemText(hwndDlg, idItem, text);
}

BOOL WinQueryDlgItemShort(HWND hwndDlg, ULONG idItem, PSHORT pResult, BOOL fSigned) {
  char text[32];
  if (!pResult || !WinWindowFromID(hwndDlg, idItem)) return FALSE;
  WinQueryDlgItemText(hwndDlg, idItem, sizeof text, text);
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  // The whole text has to be a number: an empty field and "12a" both fail, and *pResult stays
  // untouched.
  if (end == text || *end != '\0') return FALSE;
  // The range follows fSigned. An unsigned value above 32767 is stored by its bits, so 65535
  // arrives as -1 and the caller has to read it as a USHORT.
  if (fSigned ? (v < -32768 || v > 32767) : (v < 0 || v > 65535)) return FALSE;
  *pResult = static_cast<SHORT>(v);
  return TRUE;
}

// Every dialog shares one dialog-unit scale (the system's dialog font), so
// the dialog handle only has to name a window. The way back rounds toward
// zero, as the forward way does.
BOOL WinMapDlgPoints(HWND hwndDlg, PPOINTL prgwptl, ULONG cwpt, BOOL fCalcWindowCoords) {
  os2layer::CheckPoint();
  if (!prgwptl || (hwndDlg != HWND_DESKTOP && !WinIsWindow(0, hwndDlg))) return FALSE;
  const DialogUnitScale& s = DialogUnits();
  for (ULONG i = 0; i < cwpt; ++i) {
    POINTL& p = prgwptl[i];
    if (fCalcWindowCoords) {
      p.x = ToPixelsX(p.x);
      p.y = ToPixelsY(p.y);
    } else {
      // The inverse scale also truncates, so a round trip can lose a unit: at 3/2, 5 units become
      // 7 pixels, and 7 * 2 / 3 gives 4.
      p.x = p.x * s.xDen / s.xNum;
      p.y = p.y * s.yDen / s.yNum;
    }
  }
  return TRUE;
}

HWND WinEnumDlgItem(HWND hwndDlg, HWND hwnd, ULONG code) {
  std::vector<HWND> items = ChildrenOf(hwndDlg);
  switch (code) {
    case EDI_FIRSTTABITEM:
      for (HWND h : items) {
        if (IsTabStop(h)) return h;
      }
      return 0;
    case EDI_LASTTABITEM:
      for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (IsTabStop(*it)) return *it;
      }
      return 0;
    case EDI_NEXTTABITEM:
      return NextTabItem(hwndDlg, hwnd, true);
    case EDI_PREVTABITEM:
      return NextTabItem(hwndDlg, hwnd, false);
    case EDI_FIRSTGROUPITEM:
    case EDI_LASTGROUPITEM:
    case EDI_NEXTGROUPITEM:
    case EDI_PREVGROUPITEM: {
      // A group runs from an item with WS_GROUP up to the next such item.
      auto pos = std::find(items.begin(), items.end(), hwnd);
      if (pos == items.end()) return 0;
      auto isGroupStart = [](HWND h) {
        WindowPtr w = FindWindow(h);
        return w && (w->style & WS_GROUP);
      };
      // Walks back to the group's first item, or to the first child if none starts a group. The
      // end search begins after hwnd, so that its own WS_GROUP does not close the group at once.
      auto first = pos;
      while (first != items.begin() && !isGroupStart(*first)) --first;
      auto last = pos + 1;
      while (last != items.end() && !isGroupStart(*last)) ++last;
      if (code == EDI_FIRSTGROUPITEM) return *first;
      if (code == EDI_LASTGROUPITEM) return *(last - 1);
      // Next and previous wrap inside the group. For A, B, C, D with WS_GROUP on A and D, the item
      // after C is A and the one before A is C.
      if (code == EDI_NEXTGROUPITEM) return pos + 1 == last ? *first : *(pos + 1);
      return pos == first ? *(last - 1) : *(pos - 1);
    }
    default:
      return 0;
  }
}

}  // extern "C"
