// Creation and destruction of windows, standard frame windows, and the
// default window and frame procedures.
#include <os2layer.h>

#include <algorithm>
#include <cstring>

#include "backend.h"
#include "core_controls.h"
#include "mnemonic.h"
#include "thread_state.h"

namespace pm {

namespace {

// The attributes of a PRESPARAMS block: cb bytes of (id, cb, value) records.
void ParsePresParams(const PRESPARAMS* pp, Window& w) {
  if (!pp) return;
  const BYTE* p = reinterpret_cast<const BYTE*>(pp->aparam);
  const BYTE* end = p + pp->cb;
  // Each turn needs a whole header of two ULONGs. Leftover bytes shorter than that end the loop
  // unread.
  while (p + 2 * sizeof(ULONG) <= end) {
    ULONG id, cb;
    // Values have any length and the records follow each other without padding, so a 3-byte value
    // leaves the next header unaligned. Hence memcpy instead of a cast.
    std::memcpy(&id, p, sizeof id);
    std::memcpy(&cb, p + sizeof id, sizeof cb);
    p += 2 * sizeof(ULONG);
    // Compares cb with the bytes that remain: forming p + cb first could run past the block or
    // wrap with a huge cb.
    if (cb > static_cast<ULONG>(end - p)) break;  // a truncated record is dropped
    // A second record with the same id replaces the first.
    w.presParams[id] = std::vector<BYTE>(p, p + cb);
    p += cb;
  }
}

// Each window stores the answer in objectTree when it is created, so one look at the parent is
// enough at any depth. An unknown parent counts as not in the tree.
bool InObjectTree(HWND parent) {
  if (parent == HWND_OBJECT) return true;
  if (IsRoot(parent) || parent == 0) return false;
  WindowPtr p = FindWindow(parent);
  return p && p->objectTree;
}

void DestroyTree(const WindowPtr& w);

// Takes down a window with its children and the windows it owns. Must run on the window's own
// thread, because CallWindowProc calls the procedure directly; WinDestroyWindow sees to that. The
// caller's WindowPtr keeps the record alive after EraseWindow.
void DestroyTree(const WindowPtr& w) {
  {
    std::lock_guard lock(RegistryLock());
    // Test and set happen under one lock, so a procedure that destroys its window again while
    // handling WM_DESTROY ends here and does not recurse. The lock is released before any
    // procedure runs.
    if (w->destroying) return;
    w->destroying = true;
  }
  // Children hear of their end before their parent does.
  for (HWND child : ChildrenOf(w->hwnd)) {
    if (WindowPtr c = FindWindow(child)) DestroyTree(c);
  }
  // Top-level windows owned by this one go with it.
  std::vector<WindowPtr> owned;
  // The owned windows are collected first and destroyed afterwards, since destroying one runs
  // program code and changes the root lists. If one goes early as part of another's end, its held
  // record still has destroying set and the second call returns at once.
  for (HWND root : {static_cast<HWND>(HWND_DESKTOP), static_cast<HWND>(HWND_OBJECT)}) {
    for (HWND h : ChildrenOf(root)) {
      WindowPtr o = FindWindow(h);
      if (o && o->owner == w->hwnd) owned.push_back(o);
    }
  }
  for (auto& o : owned) {
    if (o->thread == &CurrentThread()) DestroyTree(o);
  }
  // The record, its links and its native object still exist here, so the procedure can query the
  // window. Messages are dropped only afterwards, which also catches those it posts to the window
  // while handling WM_DESTROY.
  CallWindowProc(w->hwnd, WM_DESTROY, nullptr, nullptr);
  ForgetWindowMessages(w->hwnd);
  if (Backend* b = CurrentBackend(); b && w->native) b->DestroyNative(*w);
  UnlinkChild(w->parent, w->hwnd);
  EraseWindow(w->hwnd);
}

}  // namespace

// Lays out from the top down, with y counted from the bottom. For a 400 x 300 frame with a menu of
// 20 and bars of 16: menu at y 280, vertical bar at (384, 16) sized 16 x 264, horizontal bar 384 x
// 16 at the origin, client at (0, 16) sized 384 x 264.
void FormatFrame(HWND frame) {
  WindowPtr f = FindWindow(frame);
  if (!f) return;
  LONG menu = 0;
  HWND hmenu = WinWindowFromID(frame, FID_MENU);
  // Without a backend or a native frame the height stays 0, and the client gets the menu's share.
  if (Backend* b = CurrentBackend(); b && f->native && hmenu) menu = b->MenuHeight(*f);
  if (hmenu) WinSetWindowPos(hmenu, 0, 0, f->cy - menu, f->cx, menu, SWP_MOVE | SWP_SIZE);
  // Frame scroll bars: the vertical one at the right, the horizontal one at
  // the bottom; the client takes what is left.
  HWND vscroll = WinWindowFromID(frame, FID_VERTSCROLL);
  HWND hscroll = WinWindowFromID(frame, FID_HORZSCROLL);
  // A bar that exists takes at least one pixel, a missing one takes none.
  LONG sbw = vscroll ? std::max<LONG>(WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL), 1) : 0;
  LONG sbh = hscroll ? std::max<LONG>(WinQuerySysValue(HWND_DESKTOP, SV_CYHSCROLL), 1) : 0;
  // This and the later clamps keep sizes from going negative when the frame is smaller than its
  // menu and bars, as with a frame of size 0 x 0.
  LONG inner = std::max<LONG>(f->cy - menu, 0);
  if (vscroll) {
    WinSetWindowPos(vscroll, 0, f->cx - sbw, sbh, sbw, std::max<LONG>(inner - sbh, 0),
                    SWP_MOVE | SWP_SIZE);
  }
  if (hscroll) {
    WinSetWindowPos(hscroll, 0, 0, 0, std::max<LONG>(f->cx - sbw, 0), sbh, SWP_MOVE | SWP_SIZE);
  }
  if (HWND client = WinWindowFromID(frame, FID_CLIENT)) {
    WinSetWindowPos(client, 0, 0, sbh, std::max<LONG>(f->cx - sbw, 0),
                    std::max<LONG>(inner - sbh, 0), SWP_MOVE | SWP_SIZE);
  }
}

MRESULT FrameWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE:
      // mp1 is the pCtlData given to WinCreateWindow; a frame created without it keeps zero flags.
      // The Qt backend reads these fields when it first shows the window, so they must be in the
      // record before that.
      if (auto* fcd = static_cast<FRAMECDATA*>(mp1)) {
        std::lock_guard lock(RegistryLock());
        if (WindowPtr w = FindWindow(hwnd)) {
          w->frameFlags = fcd->flCreateFlags;
          w->resModule = fcd->hmodResources;
          w->resId = fcd->idResources;
        }
      }
      return nullptr;
    case WM_SIZE:
      FormatFrame(hwnd);
      return nullptr;
    case WM_QUERYTRACKINFO: {
      auto* ti = static_cast<TRACKINFO*>(mp2);
      // The asker supplies the structure. TRUE reports that it was filled; the Qt backend takes
      // the minimum size only then.
      if (!ti) return nullptr;
      *ti = TRACKINFO{};
      ti->cxBorder = ti->cyBorder = 4;
      ti->cxGrid = ti->cyGrid = 1;
      ti->ptlMinTrackSize = {WinQuerySysValue(HWND_DESKTOP, SV_CXMINMAXBUTTON) * 4,
                             WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR) * 2};
      ti->ptlMaxTrackSize = {WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN),
                             WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN)};
      ti->rclBoundary = {0, 0, ti->ptlMaxTrackSize.x, ti->ptlMaxTrackSize.y};
      ti->fs = SHORT1FROMMP(mp1);
      return MRFROMLONG(TRUE);
    }
    case WM_MINMAXFRAME:
    case WM_COMMAND:
    case WM_HELP:
    case WM_INITMENU:
    case WM_MENUSELECT:
    case WM_MENUEND:
    case WM_CONTROL:
    case WM_SAVEAPPLICATION:
    case WM_VSCROLL:
    case WM_HSCROLL:
      // The frame passes these on to its client, where the program handles them.
      if (HWND client = WinWindowFromID(hwnd, FID_CLIENT)) return WinSendMsg(client, msg, mp1, mp2);
      return msg == WM_MINMAXFRAME ? MRFROMLONG(FALSE) : nullptr;
    case WM_CLOSE:
      // The client decides whether to close. A frame without a client falls to the default, which
      // posts WM_QUIT.
      if (HWND client = WinWindowFromID(hwnd, FID_CLIENT)) return WinSendMsg(client, msg, mp1, mp2);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_CHAR:
      // A key its client left unused: the mnemonics and the menu bar.
      if (HandleMnemonicKey(hwnd, mp1, mp2)) return MRFROMLONG(TRUE);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_SYSCOMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case SC_CLOSE:
          // Posted, not sent, so the system command returns before the closing starts.
          WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
          break;
        case SC_MINIMIZE:
          WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_MINIMIZE);
          break;
        case SC_MAXIMIZE:
          WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_MAXIMIZE);
          break;
        case SC_RESTORE:
          WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_RESTORE);
          break;
        default:
          break;
      }
      return nullptr;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

void RegisterCoreClasses() {
  static std::once_flag once;
  // Every WinCreateWindow comes through here, possibly on several threads at once; the flag lets
  // only one of them register the frame class.
  std::call_once(once, [] { RegisterSystemClass(WC_FRAME, FrameWndProc, CS_FRAME, 0); });
  RegisterCoreControls();
}

}  // namespace pm

using namespace pm;

extern "C" {

// Builds the record, links it, creates the native object, then sends WM_CREATE and WM_SIZE and
// shows the window last. Returns 0 on failure, including when the window's procedure destroys it
// during WM_CREATE.
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y,
                     LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id,
                     PVOID pCtlData, PVOID pPresParams) {
  os2layer::CheckPoint();
  // Must come before FindClass, or the first frame of a program would not find its class.
  RegisterCoreClasses();
  if (!pszClass) return 0;
  if (hwndParent == 0) hwndParent = HWND_DESKTOP;
  WindowPtr parent;
  if (!IsRoot(hwndParent)) {
    parent = FindWindow(hwndParent);
    // A parent being destroyed may already have gone through its list of children, so a new child
    // could be left behind.
    if (!parent || parent->destroying) return 0;
    // A visible child belongs to the thread of its visible parent.
    if (NeedsMarshal(parent)) {
      // Capturing by reference works because RunOnWindowThread waits for the call to end.
      HWND made = 0;
      RunOnWindowThread(parent, [&] {
        made = WinCreateWindow(hwndParent, pszClass, pszName, flStyle, x, y, cx, cy, hwndOwner,
                               hwndInsertBehind, id, pCtlData, pPresParams);
      });
      return made;
    }
  }
  ThreadState& ts = CurrentThread();
  if (!ts.hasQueue) return 0;  // windows need a message queue on their thread
  const ClassInfo* cls = FindClass(pszClass);
  if (!cls) return 0;
  bool objectTree = InObjectTree(hwndParent);
  Backend* backend = CurrentBackend();
  if (backend && !objectTree && &ts != PmThread()) {
    return 0;  // visible top-level windows live on the PM thread only
  }

  WindowPtr w = NewWindow();
  {
    std::lock_guard lock(RegistryLock());
    w->className = cls->name;
    w->proc = cls->proc;
    w->classStyle = cls->style;
    w->cbWindowData = cls->cbWindowData;
    w->systemClass = cls->system;
    // WS_VISIBLE is held back until WinShowWindow at the end. The procedure still sees the
    // requested style in the CREATESTRUCT.
    w->style = flStyle & ~WS_VISIBLE;
    w->id = static_cast<USHORT>(id);
    w->parent = hwndParent;
    // The desktop as owner is stored as no owner, so unhandled keys go to the parent instead.
    w->owner = hwndOwner == HWND_DESKTOP ? 0 : hwndOwner;
    w->text = pszName ? pszName : "";
    w->x = x;
    w->y = y;
    w->cx = cx;
    w->cy = cy;
    w->thread = &ts;
    w->objectTree = objectTree;
    ParsePresParams(static_cast<const PRESPARAMS*>(pPresParams), *w);
    // Comes after proc and thread are set and still under the lock, so that a sender does not keep
    // an outdated route.
    NoteRouteChange();
  }
  LinkChild(hwndParent, w->hwnd, hwndInsertBehind);
  if (backend && !objectTree) backend->CreateNative(*w, pCtlData);

  CREATESTRUCT cs{};
  cs.pPresParams = pPresParams;
  cs.pCtlData = pCtlData;
  cs.id = id;
  cs.hwndInsertBehind = hwndInsertBehind;
  cs.hwndOwner = hwndOwner;
  cs.cx = cx;
  cs.cy = cy;
  cs.x = x;
  cs.y = y;
  cs.flStyle = flStyle;
  cs.pszText = pszName;
  cs.pszClass = pszClass;
  cs.hwndParent = hwndParent;
  HWND hwnd = w->hwnd;
  // A nonzero result refuses the window. Since WinDestroyWindow runs the normal teardown, the
  // refusing procedure also receives WM_DESTROY.
  if (CallWindowProc(hwnd, WM_CREATE, pCtlData, &cs)) {
    WinDestroyWindow(hwnd);  // the procedure refused its creation
    return 0;
  }
  // The procedure may have destroyed its own window while still returning zero.
  if (!FindWindow(hwnd)) return 0;
  // Only a size of 0 x 0 sends no WM_SIZE; 0 x 20 does.
  if (cx != 0 || cy != 0) {
    CallWindowProc(hwnd, WM_SIZE, MPFROM2SHORT(0, 0), MPFROM2SHORT(cx, cy));
  }
  if (flStyle & WS_VISIBLE) WinShowWindow(hwnd, TRUE);
  return hwnd;
}

HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass,
                        PCSZ pszTitle, ULONG flClientStyle, HMODULE hmod, ULONG idResources,
                        PHWND phwndClient) {
  os2layer::CheckPoint();
  ULONG fcf = pflCreateFlags ? *pflCreateFlags : 0;
  FRAMECDATA fcd{};
  fcd.cb = sizeof fcd;
  fcd.flCreateFlags = fcf;
  fcd.hmodResources = hmod;
  fcd.idResources = static_cast<USHORT>(idResources);
  // Cleared first, so the caller reads 0 after a failure or when no client class is given.
  if (phwndClient) *phwndClient = 0;
  // The frame appears once its client exists.
  HWND frame = WinCreateWindow(hwndParent, WC_FRAME, pszTitle, flStyle & ~WS_VISIBLE, 0, 0, 0, 0, 0,
                               HWND_TOP, idResources, &fcd, nullptr);
  if (!frame) return 0;
  if (fcf & FCF_MENU) WinLoadMenu(frame, hmod, idResources);
  // Scroll bars exist once the backend supplies the scroll bar class.
  if (fcf & FCF_VERTSCROLL) {
    WinCreateWindow(frame, WC_SCROLLBAR, nullptr, SBS_VERT | WS_VISIBLE, 0, 0, 0, 0, frame,
                    HWND_TOP, FID_VERTSCROLL, nullptr, nullptr);
  }
  if (fcf & FCF_HORZSCROLL) {
    WinCreateWindow(frame, WC_SCROLLBAR, nullptr, SBS_HORZ | WS_VISIBLE, 0, 0, 0, 0, frame,
                    HWND_TOP, FID_HORZSCROLL, nullptr, nullptr);
  }
  if (fcf & FCF_ACCELTABLE) {
    if (HACCEL acc = WinLoadAccelTable(WinQueryAnchorBlock(frame), hmod, idResources))
      WinSetAccelTable(WinQueryAnchorBlock(frame), acc, frame);
  }
  if (pszClientClass && *pszClientClass) {
    // The client carries WS_VISIBLE although the frame is still hidden; it appears together with
    // the frame.
    HWND client = WinCreateWindow(frame, pszClientClass, nullptr, flClientStyle | WS_VISIBLE, 0, 0,
                                  0, 0, frame, HWND_BOTTOM, FID_CLIENT, nullptr, nullptr);
    if (!client) {
      // Takes the menu and scroll bars created so far along with the frame.
      WinDestroyWindow(frame);
      return 0;
    }
    if (phwndClient) *phwndClient = client;
  }
  if (fcf & FCF_SHELLPOSITION) {
    LONG sx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    LONG sy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    // Centres the frame at three quarters of the screen: 1024 x 768 gives position (128, 96) and
    // size 768 x 576. This comes after the children are made, because FormatFrame places only
    // those it finds.
    WinSetWindowPos(frame, 0, sx / 8, sy / 8, sx * 3 / 4, sy * 3 / 4, SWP_MOVE | SWP_SIZE);
  }
  if (flStyle & WS_VISIBLE) WinShowWindow(frame, TRUE);
  return frame;
}

BOOL WinDestroyWindow(HWND hwnd) {
  os2layer::CheckPoint();
  WindowPtr w = FindWindow(hwnd);
  if (!w || w->destroying) return FALSE;
  // DestroyTree has finished in either branch before TRUE is returned, since RunOnWindowThread
  // waits.
  if (w->thread && w->thread != &CurrentThread()) {
    RunOnWindowThread(w, [&] { DestroyTree(w); });
  } else {
    DestroyTree(w);
  }
  return TRUE;
}

BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL) {
  WindowPtr w = FindWindow(hwnd);
  if (!w) return FALSE;
  if (hwndNewParent == 0) hwndNewParent = HWND_DESKTOP;
  if (!IsRoot(hwndNewParent) && !FindWindow(hwndNewParent)) return FALSE;
  if (NeedsMarshal(w)) {
    BOOL ok = FALSE;
    RunOnWindowThread(w, [&] { ok = WinSetParent(hwnd, hwndNewParent, TRUE); });
    return ok;
  }
  // Must precede the change of w->parent, which still names the list the window has to leave.
  UnlinkChild(w->parent, hwnd);
  {
    std::lock_guard lock(RegistryLock());
    w->parent = hwndNewParent;
  }
  LinkChild(hwndNewParent, hwnd, HWND_TOP);
  if (Backend* b = CurrentBackend(); b && w->native) b->GeometryChanged(*w);
  return TRUE;
}

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowPtr w = FindWindow(hwnd);
  if (!w) return nullptr;
  switch (msg) {
    case WM_CLOSE:
      // Only ends the message loop; the window itself is not destroyed here.
      WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
      return nullptr;
    case WM_PAINT:
      if (Backend* b = CurrentBackend(); b && w->native) b->DefaultPaint(*w);
      return nullptr;
    case WM_CHAR:
    case WM_HELP:
    case WM_BEGINDRAG: {
      // Unhandled keys and drags travel to the owner, so that the dialog
      // sees them.
      HWND up = w->owner ? w->owner : (IsRoot(w->parent) ? 0 : w->parent);
      // The owner comes before the parent. A top-level window without an owner ends the climb with
      // a null result.
      return up ? WinSendMsg(up, msg, mp1, mp2) : nullptr;
    }
    case WM_CONTROLPOINTER:
      // Returning the proposed pointer accepts it unchanged.
      return mp2;
    case WM_QUERYDLGCODE:
      return nullptr;
    default:
      return nullptr;
  }
}

}  // extern "C"
