// Top-level windows on the screen. A frame that the program places, or
// brings back from a saved position, partly or wholly off the screen it is
// meant for (a monitor that is gone, a smaller screen, a larger scale
// factor) is moved back so that all of it shows, the window manager's title
// bar included; one larger than the screen takes the screen's size when it
// may be resized, else it keeps its size and shows its top left part, with
// the title bar and the menu. The decoration's size is known only once the window
// manager has framed the window, so a window just shown is fitted again when that news arrives.
#include <thread_state.h>

#include <QGuiApplication>
#include <QScreen>

#include "pm_widget.h"
#include "qt_backend.h"

namespace pmqt {

namespace {

// The decoration seen last on a framed window: the best guess for a window
// not framed yet.
QMargins lastFrame;

QMargins FrameOf(const QWidget* widget) {
  QRect outer = widget->frameGeometry(), inner = widget->geometry();
  QMargins m(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
             outer.bottom() - inner.bottom());
  if (m.isNull() || m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0)
    return lastFrame;
  lastFrame = m;
  return m;
}

// The screen the rectangle is meant for: the one holding most of it, the
// primary screen when none holds any of it.
QScreen* ScreenFor(const QRect& r) {
  QScreen* best = nullptr;
  long bestArea = 0;
  for (QScreen* s : QGuiApplication::screens()) {
    QRect common = s->geometry().intersected(r);
    long area = common.isEmpty() ? 0 : static_cast<long>(common.width()) * common.height();
    if (area > bestArea) {
      best = s;
      bestArea = area;
    }
  }
  return best ? best : QGuiApplication::primaryScreen();
}

}  // namespace

QRect FitOnScreen(const QRect& client, const QMargins& frame, const QRect& avail, bool resizable) {
  QRect outer = client.marginsAdded(frame);
  // A window that may change its size takes the screen's where it is
  // larger; its program lays itself out again from the size it is told.
  if (resizable) {
    if (outer.width() > avail.width()) outer.setWidth(avail.width());
    if (outer.height() > avail.height()) outer.setHeight(avail.height());
  }
  // Right and bottom edges first, so that the top left wins when the window
  // is larger than the screen.
  if (outer.right() > avail.right()) outer.moveRight(avail.right());
  if (outer.bottom() > avail.bottom()) outer.moveBottom(avail.bottom());
  if (outer.left() < avail.left()) outer.moveLeft(avail.left());
  if (outer.top() < avail.top()) outer.moveTop(avail.top());
  return outer.marginsRemoved(frame);
}

bool KeepOnScreen(HWND hwnd, QRect& client) {
  auto* pw = dynamic_cast<PmWidget*>(WidgetOf(hwnd));
  if (!pw || !pw->isWindow()) return false;
  if (pw->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
    return false;
  QScreen* screen = ScreenFor(client);
  if (!screen) return false;
  const bool resizable = pw->minimumSize() != pw->maximumSize();
  QRect fitted = FitOnScreen(client, FrameOf(pw), screen->availableGeometry(), resizable);
  if (fitted == client) return false;
  client = fitted;
  return true;
}

void SettleOnScreen(HWND hwnd) {
  auto* pw = dynamic_cast<PmWidget*>(WidgetOf(hwnd));
  if (!pw || !pw->isVisible()) return;
  QRect client = pw->geometry();
  if (!KeepOnScreen(hwnd, client)) return;
  pw->applying = true;
  // A window's position is its frame's, which the window manager keeps.
  QMargins m = FrameOf(pw);
  const bool resized = client.size() != pw->size();
  if (resized) pw->resize(client.size());
  pw->move(client.topLeft() - QPoint(m.left(), m.top()));
  pw->applying = false;
  LONG screenH = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  if (resized) pm::NotifyResized(hwnd, client.width(), client.height());
  pm::NotifyMoved(hwnd, client.x(), screenH - client.y() - client.height());
}

}  // namespace pmqt
