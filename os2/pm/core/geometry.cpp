// Position, size, z-order, visibility, enabling, texts, focus and
// presentation parameters of windows. The record is authoritative; the
// backend mirrors every change on its visible counterpart.
#include <os2layer.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "backend.h"
#include "thread_state.h"

namespace pm {

namespace {

// Both hold bare handles that can outlast their windows, so WinQueryFocus and WinQueryActiveWindow
// look the handle up again before giving it out. They are atomic because they are read and set
// without the registry lock.
std::atomic<HWND> focusWindow{0};
std::atomic<HWND> activeWindow{0};

// Null when there is no backend or the window has no native counterpart. Callers then skip the
// mirroring only; the record still changes and the messages still go out.
Backend* NativeBackend(const WindowPtr& w) {
  Backend* b = CurrentBackend();
  return b && w && w->native ? b : nullptr;
}

void Restack(const WindowPtr& w, HWND behind) {
  UnlinkChild(w->parent, w->hwnd);
  LinkChild(w->parent, w->hwnd, behind);
}

// The first matching flag wins, in the order minimize, maximize, restore. Minimizing leaves
// maximized set, so a maximized window that is minimized carries both style bits; maximizing drops
// the minimized state and restoring clears both.
void ApplyMinMax(const WindowPtr& w, ULONG fl) {
  {
    std::lock_guard lock(RegistryLock());
    if (fl & SWP_MINIMIZE) {
      w->minimized = true;
    } else if (fl & SWP_MAXIMIZE) {
      w->maximized = true;
      w->minimized = false;
    } else if (fl & SWP_RESTORE) {
      w->minimized = w->maximized = false;
    }
    w->style &= ~(WS_MINIMIZED | WS_MAXIMIZED);
    if (w->minimized) w->style |= WS_MINIMIZED;
    if (w->maximized) w->style |= WS_MAXIMIZED;
  }
  // The message is sent after the lock is released, as its handler may call back into these
  // functions. swp lives on this stack frame, so a receiver may use the pointer only while it
  // handles the message. fl is replaced so that it carries the requested change and not the show
  // and hide bits of the query.
  SWP swp{};
  WinQueryWindowPos(w->hwnd, &swp);
  swp.fl = fl & (SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE);
  WinSendMsg(w->hwnd, WM_MINMAXFRAME, &swp, nullptr);
}

}  // namespace

void NotifyMinMax(HWND frame, ULONG swpFlag) {
  if (WindowPtr w = FindWindow(frame)) ApplyMinMax(w, swpFlag);
}

// Takes over a size that the native side already has, so nothing goes back to the backend. An
// unchanged size ends here: WinSetWindowPos stores the new size before it calls GeometryChanged,
// and an echo of that change therefore causes no second WM_SIZE.
void NotifyResized(HWND hwnd, LONG cx, LONG cy) {
  WindowPtr w = FindWindow(hwnd);
  if (!w) return;
  LONG ocx, ocy;
  {
    std::lock_guard lock(RegistryLock());
    ocx = w->cx;
    ocy = w->cy;
    if (ocx == cx && ocy == cy) return;
    w->cx = cx;
    w->cy = cy;
  }
  CallWindowProc(hwnd, WM_SIZE, MPFROM2SHORT(ocx, ocy), MPFROM2SHORT(cx, cy));
}

void NotifyMoved(HWND hwnd, LONG x, LONG y) {
  if (WindowPtr w = FindWindow(hwnd)) {
    std::lock_guard lock(RegistryLock());
    w->x = x;
    w->y = y;
  }
}

void NotifyFocus(HWND hwnd) {
  // The exchange comes before the messages, so a handler that asks for the focus already sees the
  // new window. It also makes a repeated report harmless: when WinSetFocus follows a report from
  // the backend, old equals hwnd and nothing is sent twice.
  HWND old = focusWindow.exchange(hwnd);
  if (old == hwnd) return;
  // The losing window hears first, with the gaining one in mp1, and is skipped if it no longer
  // exists.
  if (old && FindWindow(old)) WinSendMsg(old, WM_SETFOCUS, MPFROMHWND(hwnd), MPFROMLONG(FALSE));
  if (hwnd) WinSendMsg(hwnd, WM_SETFOCUS, MPFROMHWND(old), MPFROMLONG(TRUE));
}

}  // namespace pm

using namespace pm;

extern "C" {

// Applies the flags in a fixed order: window state, position and size in the record, z-order,
// backend geometry, messages, visibility, activation. On a foreign thread the whole call is
// repeated on the window's own thread; the lambda captures by reference, so RunOnWindowThread must
// not return before it has run.
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
  os2layer::CheckPoint();
  WindowPtr w = FindWindow(hwnd);
  if (!w || w->destroying) return FALSE;
  if (NeedsMarshal(w)) {
    BOOL ok = FALSE;
    RunOnWindowThread(w, [&] { ok = WinSetWindowPos(hwnd, hwndInsertBehind, x, y, cx, cy, fl); });
    return ok;
  }
  Backend* b = NativeBackend(w);
  if (fl & (SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE)) {
    ApplyMinMax(w, fl);
    if (b) b->StateChanged(*w);
  }
  LONG ocx, ocy;
  bool sized = false, moved = false;
  {
    std::lock_guard lock(RegistryLock());
    // The old size is read only now because the WM_MINMAXFRAME handler run by ApplyMinMax may have
    // resized the window itself. WM_SIZE then reports the step from that size.
    ocx = w->cx;
    ocy = w->cy;
    // Moving to the present position leaves moved false, so it causes neither a backend call nor
    // WM_MOVE.
    if ((fl & SWP_MOVE) && (w->x != x || w->y != y)) {
      w->x = x;
      w->y = y;
      moved = true;
    }
    if ((fl & SWP_SIZE) && (w->cx != cx || w->cy != cy)) {
      // Negative extents are stored as 0: a cx of -5 gives a width of 0.
      w->cx = cx < 0 ? 0 : cx;
      w->cy = cy < 0 ? 0 : cy;
      sized = true;
    }
  }
  if (fl & SWP_ZORDER) {
    Restack(w, hwndInsertBehind);
    if (b) b->ZOrderChanged(*w);
  }
  // One call covers a move and a resize together, and it precedes the messages so that their
  // handlers find the native window already told.
  if (b && (sized || moved)) b->GeometryChanged(*w);
  if (sized) CallWindowProc(hwnd, WM_SIZE, MPFROM2SHORT(ocx, ocy), MPFROM2SHORT(w->cx, w->cy));
  if (moved && (w->classStyle & CS_MOVENOTIFY)) CallWindowProc(hwnd, WM_MOVE, nullptr, nullptr);
  // With both flags given, hiding comes last and the window ends up hidden.
  if (fl & SWP_SHOW) WinShowWindow(hwnd, TRUE);
  if (fl & SWP_HIDE) WinShowWindow(hwnd, FALSE);
  if (fl & SWP_ACTIVATE) {
    activeWindow = hwnd;
    if (b) b->Activate(*w);
  }
  return TRUE;
}

// The lock spans the lookup, the fields and the sibling query, so the answer describes one moment.
// This needs a registry lock that the same thread can take again wherever the called functions
// lock too.
BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp) {
  if (!pswp) return FALSE;
  std::lock_guard lock(RegistryLock());
  WindowPtr w = FindWindow(hwnd);
  if (!w) return FALSE;
  *pswp = SWP{};
  pswp->x = w->x;
  pswp->y = w->y;
  pswp->cx = w->cx;
  pswp->cy = w->cy;
  pswp->hwnd = hwnd;
  pswp->hwndInsertBehind = WinQueryWindow(hwnd, QW_PREV);
  // Without a sibling in front the window is topmost. HWND_TOP says so in a form that can be
  // handed back to WinSetWindowPos.
  if (!pswp->hwndInsertBehind) pswp->hwndInsertBehind = HWND_TOP;
  if (w->minimized) pswp->fl |= SWP_MINIMIZE;
  if (w->maximized) pswp->fl |= SWP_MAXIMIZE;
  if (w->style & WS_VISIBLE)
    pswp->fl |= SWP_SHOW;
  else
    pswp->fl |= SWP_HIDE;
  return TRUE;
}

// The rectangle is in the window's own coordinates: left and bottom are 0, right and top are the
// width and height. The desktop's size comes from the system values instead of a record.
BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl) {
  if (!prcl) return FALSE;
  if (hwnd == HWND_DESKTOP) {
    *prcl = {0, 0, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN),
             WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN)};
    return TRUE;
  }
  WindowPtr w = FindWindow(hwnd);
  if (!w) return FALSE;
  std::lock_guard lock(RegistryLock());
  *prcl = {0, 0, w->cx, w->cy};
  return TRUE;
}

// Maps points between windows through the desktop's coordinates.
BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt) {
  if (!prgptl || cwpt < 0) return FALSE;
  // Adds up the positions along the parent chain; a handle without a record gives (0,0). For a
  // child at (10,20) in a frame at (100,50) the sum is (110,70). Mapping (5,5) from that child to
  // its frame adds (110,70) - (100,50) and gives (15,25).
  auto origin = [](HWND h, POINTL& o) {
    o = {0, 0};
    std::lock_guard lock(RegistryLock());
    for (WindowPtr w = FindWindow(h); w; w = FindWindow(w->parent)) {
      o.x += w->x;
      o.y += w->y;
    }
  };
  POINTL a, b;
  origin(hwndFrom, a);
  origin(hwndTo, b);
  for (LONG i = 0; i < cwpt; ++i) {
    prgptl[i].x += a.x - b.x;
    prgptl[i].y += a.y - b.y;
  }
  return TRUE;
}

// Changes this window's own bit and leaves its children's bits alone. The backend call and WM_SHOW
// follow only on a real change, outside the lock.
BOOL WinShowWindow(HWND hwnd, BOOL fShow) {
  os2layer::CheckPoint();
  WindowPtr w = FindWindow(hwnd);
  if (!w) return FALSE;
  if (NeedsMarshal(w)) {
    BOOL ok = FALSE;
    RunOnWindowThread(w, [&] { ok = WinShowWindow(hwnd, fShow); });
    return ok;
  }
  bool changed;
  {
    std::lock_guard lock(RegistryLock());
    bool visible = w->style & WS_VISIBLE;
    // fShow is an integer: the cast makes 2 count as shown just as 1 does, where a plain
    // comparison with a bool would differ.
    changed = visible != static_cast<bool>(fShow);
    if (fShow)
      w->style |= WS_VISIBLE;
    else
      w->style &= ~WS_VISIBLE;
  }
  if (!changed) return TRUE;
  if (Backend* b = NativeBackend(w)) b->VisibilityChanged(*w);
  CallWindowProc(hwnd, WM_SHOW, MPFROMLONG(fShow ? TRUE : FALSE), nullptr);
  return TRUE;
}

BOOL WinIsWindowVisible(HWND hwnd) {
  std::lock_guard lock(RegistryLock());
  WindowPtr w = FindWindow(hwnd);
  if (!w) return FALSE;
  // One hidden ancestor is enough to make the window count as hidden, even though its own
  // WS_VISIBLE is set.
  for (; w; w = FindWindow(w->parent)) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
  }
  return TRUE;
}

// The state is stored inverted, as WS_DISABLED. As in WinShowWindow, asking for the present state
// succeeds without a backend call or a message.
BOOL WinEnableWindow(HWND hwnd, BOOL fEnable) {
  os2layer::CheckPoint();
  WindowPtr w = FindWindow(hwnd);
  if (!w) return FALSE;
  if (NeedsMarshal(w)) {
    BOOL ok = FALSE;
    RunOnWindowThread(w, [&] { ok = WinEnableWindow(hwnd, fEnable); });
    return ok;
  }
  bool changed;
  {
    std::lock_guard lock(RegistryLock());
    bool enabled = !(w->style & WS_DISABLED);
    changed = enabled != static_cast<bool>(fEnable);
    if (fEnable)
      w->style &= ~WS_DISABLED;
    else
      w->style |= WS_DISABLED;
  }
  if (!changed) return TRUE;
  if (Backend* b = NativeBackend(w)) b->EnabledChanged(*w);
  CallWindowProc(hwnd, WM_ENABLE, MPFROMLONG(fEnable ? TRUE : FALSE), nullptr);
  return TRUE;
}

// Looks at the window's own bit, not at its parents' as WinIsWindowVisible does.
BOOL WinIsWindowEnabled(HWND hwnd) {
  WindowPtr w = FindWindow(hwnd);
  return w && !(w->style & WS_DISABLED);
}

BOOL WinEnableWindowUpdate(HWND hwnd, BOOL fEnable) {
  WindowPtr w = FindWindow(hwnd);
  if (!w) return FALSE;
  if (fEnable) WinInvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

// A null text is stored as an empty one. The record is set before TextChanged, which gets the
// window and not the text.
BOOL WinSetWindowText(HWND hwnd, PCSZ pszText) {
  os2layer::CheckPoint();
  WindowPtr w = FindWindow(hwnd);
  if (!w) return FALSE;
  if (NeedsMarshal(w)) {
    BOOL ok = FALSE;
    RunOnWindowThread(w, [&] { ok = WinSetWindowText(hwnd, pszText); });
    return ok;
  }
  {
    std::lock_guard lock(RegistryLock());
    w->text = pszText ? pszText : "";
  }
  if (Backend* b = NativeBackend(w)) b->TextChanged(*w);
  return TRUE;
}

// Asks the native control first, on the window's thread, since its text may have moved on from the
// record, for instance by typing. The record answers when there is no native window or the query
// reports failure.
static std::string CurrentText(const WindowPtr& w) {
  std::string text;
  if (Backend* b = NativeBackend(w)) {
    if (NeedsMarshal(w)) {
      bool got = false;
      RunOnWindowThread(w, [&] { got = b->QueryNativeText(*w, text); });
      if (got) return text;
    } else if (b->QueryNativeText(*w, text)) {
      return text;
    }
  }
  std::lock_guard lock(RegistryLock());
  return w->text;
}

LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCHAR pchBuffer) {
  WindowPtr w = FindWindow(hwnd);
  if (!w) {
    // Even for an unknown window the caller gets a terminated, empty string if the buffer has room
    // for one.
    if (pchBuffer && cchBufferMax > 0) *pchBuffer = '\0';
    return 0;
  }
  return CopyTextOut(CurrentText(w), cchBufferMax, pchBuffer);
}

// Counts bytes without the terminator, so a buffer for the whole text needs one more.
LONG WinQueryWindowTextLength(HWND hwnd) {
  WindowPtr w = FindWindow(hwnd);
  return w ? static_cast<LONG>(CurrentText(w).size()) : 0;
}

// A zero handle takes the focus away from all windows, while a nonzero handle without a window is
// refused. A window without a native counterpart skips the backend but still becomes the focus
// window and gets WM_SETFOCUS.
BOOL WinSetFocus(HWND, HWND hwndNewFocus) {
  os2layer::CheckPoint();
  WindowPtr w = FindWindow(hwndNewFocus);
  if (hwndNewFocus && !w) return FALSE;
  if (w && NeedsMarshal(w)) {
    BOOL ok = FALSE;
    RunOnWindowThread(w, [&] { ok = WinSetFocus(HWND_DESKTOP, hwndNewFocus); });
    return ok;
  }
  if (Backend* b = CurrentBackend(); b && (!w || w->native)) b->SetFocus(w.get());
  NotifyFocus(hwndNewFocus);
  return TRUE;
}

HWND WinQueryFocus(HWND) {
  HWND h = focusWindow;
  return h && FindWindow(h) ? h : 0;
}

HWND WinQueryActiveWindow(HWND) {
  HWND h = activeWindow;
  return h && FindWindow(h) ? h : 0;
}

BOOL WinSetActiveWindow(HWND, HWND hwnd) {
  // The zeros for position and size are ignored, as neither SWP_MOVE nor SWP_SIZE is set.
  return WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_ACTIVATE | SWP_ZORDER);
}

// Touches no record, so without a native window there is nothing to do and the call still
// succeeds.
BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren) {
  WindowPtr w = FindWindow(hwnd);
  if (!w) return FALSE;
  if (Backend* b = NativeBackend(w)) {
    if (NeedsMarshal(w)) {
      RunOnWindowThread(w, [&] { b->Invalidate(*w, prcl, fIncludeChildren); });
    } else {
      b->Invalidate(*w, prcl, fIncludeChildren);
    }
  }
  return TRUE;
}

BOOL WinUpdateWindow(HWND hwnd) {
  WindowPtr w = FindWindow(hwnd);
  if (!w) return FALSE;
  if (Backend* b = NativeBackend(w)) {
    if (NeedsMarshal(w)) {
      RunOnWindowThread(w, [&] { b->Update(*w); });
    } else {
      b->Update(*w);
    }
  }
  return TRUE;
}

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam) {
  os2layer::CheckPoint();
  WindowPtr w = FindWindow(hwnd);
  // A null pointer is accepted with a length of 0. The empty value stored then is still an entry,
  // and WinQueryPresParam stops at it instead of going on to the parent.
  if (!w || (cbParam && !pbParam)) return FALSE;
  if (NeedsMarshal(w)) {
    BOOL ok = FALSE;
    RunOnWindowThread(w, [&] { ok = WinSetPresParam(hwnd, id, cbParam, pbParam); });
    return ok;
  }
  {
    std::lock_guard lock(RegistryLock());
    auto* p = static_cast<const BYTE*>(pbParam);
    w->presParams[id] = std::vector<BYTE>(p, p + cbParam);
  }
  if (Backend* b = NativeBackend(w)) b->PresParamChanged(*w, id);
  CallWindowProc(hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(id), nullptr);
  return TRUE;
}

BOOL WinRemovePresParam(HWND hwnd, ULONG id) {
  WindowPtr w = FindWindow(hwnd);
  if (!w) return FALSE;
  {
    std::lock_guard lock(RegistryLock());
    // Removing a parameter that was not set returns FALSE and leaves the backend undisturbed.
    if (!w->presParams.erase(id)) return FALSE;
  }
  if (Backend* b = NativeBackend(w)) b->PresParamChanged(*w, id);
  return TRUE;
}

// Looks for id1, then id2, on the window and, unless QPF_NOINHERIT, on its
// parents. A value larger than the buffer is not returned (0 bytes).
ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf, PVOID pbBuf,
                        ULONG fs) {
  std::lock_guard lock(RegistryLock());
  // The nearest window wins over the order of the ids: id2 on the window itself is found before
  // id1 on its parent.
  for (WindowPtr w = FindWindow(hwnd); w; w = FindWindow(w->parent)) {
    for (ULONG id : {id1, id2}) {
      if (id == 0) continue;
      auto it = w->presParams.find(id);
      if (it == w->presParams.end()) continue;
      // A value that does not fit ends the search, so a parent's smaller value is not returned in
      // its place; pulId stays untouched.
      if (it->second.size() > cbBuf || !pbBuf) return 0;
      std::memcpy(pbBuf, it->second.data(), it->second.size());
      if (pulId) *pulId = id;
      return static_cast<ULONG>(it->second.size());
    }
    if (fs & QPF_NOINHERIT) break;
  }
  return 0;
}

}  // extern "C"
