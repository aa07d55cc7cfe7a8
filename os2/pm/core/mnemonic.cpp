// Mnemonics and the menu bar by keyboard. F10 opens the menu bar; Alt with
// a character opens the menu bar's item whose text marks it with "~". A
// character that no menu item claims (with Alt held, or typed while the
// focus is on a button) goes to the control that marks it: a button is
// pressed, a label gives the focus to the item after it. The search runs
// through the dialog first and then through the rest of its top-level
// window, whose panels may hold the control.
#include "mnemonic.h"

#include <cwctype>
#include <string>
#include <vector>

#include "thread_state.h"
#include "window.h"

namespace pm {

namespace {

// The character after the first single "~" of a text (UTF-8), 0 without one.
ULONG MarkedChar(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '~') continue;
    if (text[i + 1] == '~') {
      ++i;  // "~~" is a tilde
      continue;
    }
    auto b = static_cast<unsigned char>(text[i + 1]);
    if (b < 0x80) return b;
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    ULONG c = b & (0x3F >> extra);
    for (int k = 1; k <= extra && i + 1 + k < text.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + 1 + k]) & 0x3F);
    return c;
  }
  return 0;
}

bool SameLetter(ULONG a, ULONG b) {
  return a && std::towupper(static_cast<wint_t>(a)) == std::towupper(static_cast<wint_t>(b));
}

std::string TextOf(HWND hwnd) {
  LONG n = WinQueryWindowTextLength(hwnd);
  if (n <= 0) return {};
  std::string text(static_cast<size_t>(n) + 1, '\0');
  WinQueryWindowText(hwnd, n + 1, text.data());
  text.resize(static_cast<size_t>(n));
  return text;
}

bool Usable(HWND hwnd) {
  ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
  return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

bool IsClass(HWND hwnd, PCSZ cls) {
  WindowPtr w = FindWindow(hwnd);
  return w && w->className == cls;
}

// Whether a panel above it (a dialog or frame that is a sibling of it or of
// one of its parents and comes earlier in the z-order) covers the middle of
// the window: a panel laid over controls hides them from the mnemonics as
// from the eye.
bool Covered(HWND hwnd) {
  RECTL r{};
  WinQueryWindowRect(hwnd, &r);
  POINTL mid{(r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2};
  for (HWND h = hwnd, parent = WinQueryWindow(h, QW_PARENT); parent && !IsRoot(parent);
       h = parent, parent = WinQueryWindow(h, QW_PARENT)) {
    POINTL at = mid;
    WinMapWindowPoints(hwnd, parent, &at, 1);
    for (HWND s : ChildrenOf(parent)) {
      if (s == h) break;  // the rest lie below
      // Only panels cover: group boxes and labels drawn over controls do not.
      WindowPtr sw = FindWindow(s);
      if (!sw || !(sw->isDialog || sw->className == WC_FRAME)) continue;
      if (!(WinQueryWindowULong(s, QWL_STYLE) & WS_VISIBLE)) continue;
      SWP swp{};
      WinQueryWindowPos(s, &swp);
      if (at.x >= swp.x && at.x < swp.x + swp.cx && at.y >= swp.y && at.y < swp.y + swp.cy)
        return true;
    }
  }
  return false;
}

// The first usable button or label below root (depth first, in z-order)
// whose text marks ch; menus, hidden, disabled and covered windows are
// skipped.
HWND FindMarked(HWND root, ULONG ch) {
  for (HWND h : ChildrenOf(root)) {
    if (!Usable(h) || IsClass(h, WC_MENU)) continue;
    if ((IsClass(h, WC_BUTTON) || IsClass(h, WC_STATIC)) && SameLetter(MarkedChar(TextOf(h)), ch) &&
        !Covered(h))
      return h;
    if (HWND inner = FindMarked(h, ch)) return inner;
  }
  return 0;
}

// A button is pressed (and takes the focus); a label or group box hands
// the focus to the next item that takes it.
void Act(HWND hit) {
  if (IsClass(hit, WC_BUTTON)) {
    WinSetFocus(HWND_DESKTOP, hit);
    WinSendMsg(hit, BM_CLICK, MPFROMSHORT(FALSE), nullptr);
    return;
  }
  HWND parent = WinQueryWindow(hit, QW_PARENT);
  HWND next = WinEnumDlgItem(parent, hit, EDI_NEXTTABITEM);
  if (next) WinSetFocus(HWND_DESKTOP, next);
}

HWND TopLevelOf(HWND hwnd) {
  HWND top = hwnd;
  for (HWND up = WinQueryWindow(top, QW_PARENT); up && !IsRoot(up);
       up = WinQueryWindow(top, QW_PARENT))
    top = up;
  return top;
}

// The menu bar's item whose text marks ch opens; false when none does.
bool OpenMarkedMenu(HWND menu, ULONG ch) {
  SHORT count = SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, nullptr, nullptr));
  for (SHORT i = 0; i < count; ++i) {
    SHORT id = SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(i), nullptr));
    if (WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(id, FALSE), MPFROMSHORT(MIA_DISABLED)))
      continue;
    char text[128] = "";
    WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(id, sizeof text), MPFROMP(text));
    if (!SameLetter(MarkedChar(text), ch)) continue;
    WinSendMsg(menu, MM_SELECTITEM, MPFROM2SHORT(id, FALSE), MPFROM2SHORT(0, FALSE));
    return true;
  }
  return false;
}

}  // namespace

bool HandleMnemonicKey(HWND hwnd, MPARAM mp1, MPARAM mp2) {
  USHORT fs = CHARMSG_FS(mp1);
  if (fs & (KC_KEYUP | KC_CTRL)) return false;
  HWND top = TopLevelOf(hwnd);
  HWND menu = WinWindowFromID(top, FID_MENU);
  if ((fs & KC_VIRTUALKEY) && CHARMSG_VKEY(mp2) == VK_F10 && !(fs & (KC_ALT | KC_SHIFT))) {
    if (!menu) return false;
    WinSendMsg(menu, MM_STARTMENUMODE, MPFROM2SHORT(TRUE, FALSE), nullptr);
    return true;
  }
  ULONG ch = CHARMSG_CHR(mp2);
  if (!(fs & KC_CHAR) || ch <= ' ') return false;
  bool alt = fs & KC_ALT;
  if (!alt) {
    // Without Alt only where the focus is on a button: entry fields take
    // characters as text, lists (and the program's own windows) for
    // themselves.
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    ULONG code = focus ? LONGFROMMR(WinSendMsg(focus, WM_QUERYDLGCODE, nullptr, nullptr)) : 0;
    if (!(code & DLGC_BUTTON) || (code & DLGC_ENTRYFIELD)) return false;
  }
  // With Alt the menu bar comes first, as its mnemonics are translated
  // before the key reaches any window.
  if (alt && menu && OpenMarkedMenu(menu, ch)) return true;
  HWND hit = FindMarked(hwnd, ch);
  if (!hit && top != hwnd) hit = FindMarked(top, ch);
  if (!hit) return false;
  Act(hit);
  return true;
}

}  // namespace pm
