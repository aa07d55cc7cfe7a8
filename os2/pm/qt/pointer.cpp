// Mouse capture and pointer shapes.
#include <os2layer.h>
#include <templates.h>
#include <thread_state.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <atomic>
#include <map>

#include "qt_backend.h"

namespace {

// Atomic, so that the query functions can read them from any thread without a lock.
std::atomic<HWND> captureWindow{0};
std::atomic<HPOINTER> currentPointer{SPTR_ARROW};

struct LoadedPointers {
  std::mutex m;
  std::map<HPOINTER, QCursor> cursors;
  HPOINTER next = 0x60001;
};

LoadedPointers& Loaded() {
  // Never deleted, so that it stays usable during static destruction.
  static LoadedPointers* p = new LoadedPointers;
  return *p;
}

// Tries the system shapes first, then the loaded pointers, and falls back to the arrow for an
// unknown handle. The cursor is copied out while the lock is held, so a later WinDestroyPointer
// does not affect it.
QCursor CursorFor(HPOINTER hptr) {
  switch (hptr) {
    case SPTR_TEXT:
      return Qt::IBeamCursor;
    case SPTR_WAIT:
      return Qt::WaitCursor;
    case SPTR_SIZE:
    case SPTR_MOVE:
      return Qt::SizeAllCursor;
    case SPTR_SIZENWSE:
      return Qt::SizeFDiagCursor;
    case SPTR_SIZENESW:
      return Qt::SizeBDiagCursor;
    case SPTR_SIZEWE:
      return Qt::SizeHorCursor;
    case SPTR_SIZENS:
      return Qt::SizeVerCursor;
    case SPTR_ILLEGAL:
      return Qt::ForbiddenCursor;
    default:
      break;
  }
  std::lock_guard lock(Loaded().m);
  auto it = Loaded().cursors.find(hptr);
  return it == Loaded().cursors.end() ? QCursor(Qt::ArrowCursor) : it->second;
}

}  // namespace

namespace pmqt {
// Only loaded pointers carry a pixmap; for a system shape the result is null.
QPixmap PointerPixmap(HPOINTER hptr) { return CursorFor(hptr).pixmap(); }
}  // namespace pmqt

extern "C" {

BOOL WinSetCapture(HWND hwndDesktop, HWND hwnd) {
  // Widgets belong to their window's thread, so a call from elsewhere is run again there and its
  // result passed back.
  if (pm::WindowPtr w = pm::FindWindow(hwnd); w && pm::NeedsMarshal(w)) {
    BOOL ok = FALSE;
    pm::RunOnWindowThread(w, [&] { ok = WinSetCapture(hwndDesktop, hwnd); });
    return ok;
  }
  QWidget* old = pmqt::WidgetOf(captureWindow);
  if (old) old->releaseMouse();
  // The old capture is given up before the new window is looked up. A handle of 0 therefore just
  // releases the mouse, and a window without a widget leaves no capture at all.
  captureWindow = 0;
  if (!hwnd) return TRUE;
  QWidget* w = pmqt::WidgetOf(hwnd);
  if (!w) return FALSE;
  w->grabMouse();
  captureWindow = hwnd;
  return TRUE;
}

HWND WinQueryCapture(HWND) {
  HWND h = captureWindow;
  // A window destroyed while it held the capture is reported as none.
  return WinIsWindow(0, h) ? h : 0;
}

HPOINTER WinQuerySysPointer(HWND, LONG iptr, BOOL) {
  // System pointers use their own index as handle; loaded ones are numbered from 0x60001, which
  // keeps the two apart.
  return iptr >= SPTR_ARROW && iptr <= SPTR_ILLEGAL ? static_cast<HPOINTER>(iptr) : 0;
}

BOOL WinSetPointer(HWND, HPOINTER hptrNew) {
  currentPointer = hptrNew;
  QCoreApplication* app = QGuiApplication::instance();
  if (!app) return TRUE;
  // The toolkit's cursor belongs to the PM thread; a worker's change waits its turn there.
  QMetaObject::invokeMethod(
      app,
      [hptrNew] {
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
        // All earlier overrides have been removed by now, so at most one is in force. The arrow
        // sets none and lets widgets show their own cursors.
        if (hptrNew && hptrNew != SPTR_ARROW)
          QGuiApplication::setOverrideCursor(CursorFor(hptrNew));
      },
      QThread::currentThread() == app->thread() ? Qt::DirectConnection : Qt::QueuedConnection);
  return TRUE;
}

HPOINTER WinQueryPointer(HWND) { return currentPointer; }

BOOL WinQueryPointerPos(HWND, PPOINTL pptl) {
  if (!pptl) return FALSE;
  QPoint p = QCursor::pos();
  pptl->x = p.x();
  // On a screen 1080 high the toolkit's top row 0 becomes y 1079.
  pptl->y = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - 1 - p.y();
  return TRUE;
}

LONG WinGetKeyState(HWND, LONG vkey) {
  if (!QGuiApplication::instance()) return 0;
  Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
  Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
  bool down = false;
  switch (vkey) {
    case VK_SHIFT:
      down = mods & Qt::ShiftModifier;
      break;
    case VK_CTRL:
      down = mods & Qt::ControlModifier;
      break;
    case VK_ALT:
      down = mods & Qt::AltModifier;
      break;
    case VK_BUTTON1:
      down = buttons & Qt::LeftButton;
      break;
    case VK_BUTTON2:
      down = buttons & Qt::RightButton;
      break;
    case VK_BUTTON3:
      down = buttons & Qt::MiddleButton;
      break;
    default:
      break;
  }
  // The high bit says that the key is down; other keys than those above read as up.
  return down ? 0x8000 : 0;
}

HPOINTER WinLoadPointer(HWND, HMODULE hmod, ULONG idres) {
  os2layer::CheckPoint();
  std::vector<BYTE> data;
  if (!os2res::LoadPointerData(hmod, idres, data)) return 0;
  QPixmap pixmap;
  if (!pixmap.loadFromData(data.data(), static_cast<uint>(data.size()))) {
    pixmap = QPixmap(32, 32);  // a format the toolkit cannot read: a plain arrow stands in
    pixmap.fill(Qt::transparent);
  }
  std::lock_guard lock(Loaded().m);
  HPOINTER h = Loaded().next++;
  Loaded().cursors[h] = QCursor(pixmap);
  return h;
}

BOOL WinDestroyPointer(HPOINTER hptr) {
  std::lock_guard lock(Loaded().m);
  // A cursor already set from this handle stays on screen, since it is a copy.
  return Loaded().cursors.erase(hptr) ? TRUE : FALSE;
}

}  // extern "C"
