/*
 * Turns toolkit events on a window into PM messages and shows the window's backing picture. A
 * paint first sends WM_PAINT if the content is out of date, so that the program draws into the
 * picture, and then copies the picture to the widget. Mouse positions are flipped to count from
 * the bottom, and keys are tried as accelerators before they become WM_CHAR. Moves, resizes and
 * state changes are reported to the PM side unless the applying flag says that they come from
 * there.
 */
#include "pm_widget.h"

#include <accel.h>
#include <thread_state.h>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

namespace pmqt {

namespace {

// Returns 0 for a key without a virtual key code. Function keys are mapped by distance from F1, so
// F3 becomes VK_F1 + 2.
USHORT VirtualKey(int key) {
  switch (key) {
    case Qt::Key_Backspace:
      return VK_BACKSPACE;
    case Qt::Key_Tab:
      return VK_TAB;
    case Qt::Key_Backtab:
      return VK_BACKTAB;
    case Qt::Key_Return:
      return VK_NEWLINE;
    case Qt::Key_Enter:
      return VK_ENTER;
    case Qt::Key_Shift:
      return VK_SHIFT;
    case Qt::Key_Control:
      return VK_CTRL;
    case Qt::Key_Alt:
      return VK_ALT;
    case Qt::Key_AltGr:
      return VK_ALTGRAF;
    case Qt::Key_Pause:
      return VK_PAUSE;
    case Qt::Key_CapsLock:
      return VK_CAPSLOCK;
    case Qt::Key_Escape:
      return VK_ESC;
    case Qt::Key_Space:
      return VK_SPACE;
    case Qt::Key_PageUp:
      return VK_PAGEUP;
    case Qt::Key_PageDown:
      return VK_PAGEDOWN;
    case Qt::Key_End:
      return VK_END;
    case Qt::Key_Home:
      return VK_HOME;
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Down:
      return VK_DOWN;
    case Qt::Key_Print:
      return VK_PRINTSCRN;
    case Qt::Key_Insert:
      return VK_INSERT;
    case Qt::Key_Delete:
      return VK_DELETE;
    case Qt::Key_ScrollLock:
      return VK_SCRLLOCK;
    case Qt::Key_NumLock:
      return VK_NUMLOCK;
    case Qt::Key_SysReq:
      return VK_SYSRQ;
    case Qt::Key_Menu:
      return VK_MENU;
    default:
      if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<USHORT>(VK_F1 + (key - Qt::Key_F1));
      return 0;
  }
}

}  // namespace

USHORT KeyboardFlags(Qt::KeyboardModifiers mods) {
  USHORT fs = 0;
  if (mods & Qt::ShiftModifier) fs |= KC_SHIFT;
  if (mods & Qt::ControlModifier) fs |= KC_CTRL;
  if (mods & Qt::AltModifier) fs |= KC_ALT;
  return fs;
}

bool KeyToChar(const QKeyEvent* e, bool up, MPARAM& mp1, MPARAM& mp2) {
  USHORT vk = VirtualKey(e->key());
  USHORT ch = 0;
  QString text = e->text();
  // Control characters are not taken as text: Ctrl+C may deliver the character 3, which is dropped
  // here so that the branch below can yield 'c'.
  if (!text.isEmpty() && text[0].isPrint()) ch = text[0].unicode();
  if (vk == VK_SPACE) ch = ' ';
  if (!vk && !ch) {
    // Ctrl+letter has no text of its own; the letter still counts, and so
    // does any other key of a printable ASCII character (Ctrl+"/").
    if (e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)
      ch = static_cast<USHORT>('a' + e->key() - Qt::Key_A);
    else if (e->key() > Qt::Key_Space && e->key() <= Qt::Key_AsciiTilde)
      ch = static_cast<USHORT>(e->key());
    else
      return false;
  }
  USHORT fs = KeyboardFlags(e->modifiers()) | KC_SCANCODE;
  if (vk) fs |= KC_VIRTUALKEY;
  if (ch) fs |= KC_CHAR;
  if (up) fs |= KC_KEYUP;
  // A repeated key was already down before this event.
  if (e->isAutoRepeat()) fs |= KC_PREVDOWN;
  UCHAR scan = static_cast<UCHAR>(e->nativeScanCode());
  mp1 = MPFROMSH2CH(fs, 1, scan);
  mp2 = MPFROM2SHORT(ch, vk);
  return true;
}

PmWidget::PmWidget(HWND hwnd, QWidget* parent)
    : QWidget(parent), hwnd_(hwnd), backing_(std::make_shared<Backing>()) {
  // The picture covers the widget, so the toolkit need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, moves would arrive only while a button is held.
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  setProperty("pmhwnd", static_cast<unsigned>(hwnd));
  // From here on WinGetPS and WinBeginPaint can find a picture for this handle.
  AttachBacking(hwnd, backing_);
}

void PmWidget::paintEvent(QPaintEvent*) {
  if (needsPaint_ && !inPaint_) {
    // Cleared before the message goes out, so an Invalidate made while the program paints stays
    // pending for the next paint event.
    needsPaint_ = false;
    inPaint_ = true;
    // Sent before the backing's mutex is taken: the program's drawing calls lock the same mutex
    // and would otherwise deadlock.
    WinSendMsg(hwnd_, WM_PAINT, nullptr, nullptr);
    inPaint_ = false;
  }
  QPainter p(this);
  std::lock_guard lock(backing_->m);
  p.drawImage(0, 0, backing_->image);
}

void PmWidget::ResizeBacking(QSize size) {
  size = size.expandedTo(QSize(1, 1));
  std::lock_guard lock(backing_->m);
  if (backing_->image.size() == size) return;
  QImage next(size, QImage::Format_ARGB32_Premultiplied);
  next.fill(backing_->background.isValid() ? backing_->background : QColor(Qt::white));
  if (!backing_->image.isNull()) {
    QPainter p(&next);
    // Keeps the bottom left in place. Growing from height 100 to 150 puts the old picture at row
    // 50; shrinking to 80 puts it at -20 and cuts off the top 20 rows.
    p.drawImage(0, next.height() - backing_->image.height(), backing_->image);
  }
  backing_->image = next;
}

void PmWidget::resizeEvent(QResizeEvent*) {
  ResizeBacking(size());
  needsPaint_ = true;
  // Child positions count from the bottom in PM, so a new height shifts them in toolkit
  // coordinates.
  for (HWND child : pm::ChildrenOf(hwnd_)) PlaceWidget(child);
  if (!applying && isWindow()) {
    pm::NotifyResized(hwnd_, width(), height());
    if (std::chrono::steady_clock::now() < settleUntil_) SettleOnScreen(hwnd_);
  }
}

void PmWidget::moveEvent(QMoveEvent*) {
  if (applying || !isWindow()) return;
  // The record holds the client rectangle, as PlaceWidget applies it; x()
  // and y() would be the window manager's frame.
  LONG screenH = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  QRect at = geometry();
  pm::NotifyMoved(hwnd_, at.x(), screenH - at.y() - at.height());
  if (std::chrono::steady_clock::now() < settleUntil_) SettleOnScreen(hwnd_);
}

void PmWidget::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Shows that come from the window system, such as a restore, do not start the settling period.
  if (!isWindow() || e->spontaneous()) return;
  settleUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  // The window manager may frame the window without moving it: look again
  // a few times while the news of its frame comes in.
  for (int ms : {100, 400, 1200}) {
    // Passing this as context cancels the call when the widget is destroyed first.
    QTimer::singleShot(ms, this, [this] {
      if (std::chrono::steady_clock::now() < settleUntil_) SettleOnScreen(hwnd_);
    });
  }
}

void PmWidget::MouseMessage(QMouseEvent* e, ULONG base) {
  int offset;
  switch (e->button()) {
    case Qt::LeftButton:
      offset = 0;
      break;
    case Qt::RightButton:
      // PM numbers its button messages in groups of three (down, up, double click), so
      // WM_BUTTON1UP + 3 is WM_BUTTON2UP. The right button is PM's button 2, the middle one button
      // 3.
      offset = 3;
      break;
    case Qt::MiddleButton:
      offset = 6;
      break;
    default:
      return;
  }
  QPoint pos = e->position().toPoint();
  // In a window 100 high, the toolkit's top row 0 becomes y 99.
  WinSendMsg(hwnd_, base + offset, MPFROM2SHORT(pos.x(), height() - 1 - pos.y()),
             MPFROM2SHORT(0, KeyboardFlags(e->modifiers())));
}

void PmWidget::mousePressEvent(QMouseEvent* e) {
  if (focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
  MouseMessage(e, WM_BUTTON1DOWN);
}

void PmWidget::mouseReleaseEvent(QMouseEvent* e) { MouseMessage(e, WM_BUTTON1UP); }

void PmWidget::mouseDoubleClickEvent(QMouseEvent* e) { MouseMessage(e, WM_BUTTON1DBLCLK); }

void PmWidget::mouseMoveEvent(QMouseEvent* e) {
  QPoint pos = e->position().toPoint();
  WinSendMsg(hwnd_, WM_MOUSEMOVE, MPFROM2SHORT(pos.x(), height() - 1 - pos.y()),
             MPFROM2SHORT(0, KeyboardFlags(e->modifiers())));
}

void PmWidget::KeyMessage(QKeyEvent* e, bool up) {
  MPARAM mp1, mp2;
  if (!KeyToChar(e, up, mp1, mp2)) {
    e->ignore();
    return;
  }
  HWND frame;
  USHORT cmd;
  // Accelerators are looked up for the window with the PM focus, which may be another than this
  // widget's; without a valid one this window stands in.
  HWND target = WinQueryFocus(HWND_DESKTOP);
  if (!target || !WinIsWindow(0, target)) target = hwnd_;
  if (pm::TranslateAccel(target, CHARMSG_FS(mp1), CHARMSG_CHR(mp2), CHARMSG_VKEY(mp2), frame,
                         cmd)) {
    // A key that matches an accelerator is used up here and does not also arrive as WM_CHAR.
    WinPostMsg(frame, WM_COMMAND, MPFROMSHORT(cmd), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
    return;
  }
  WinSendMsg(hwnd_, WM_CHAR, mp1, mp2);
}

void PmWidget::keyPressEvent(QKeyEvent* e) { KeyMessage(e, false); }
void PmWidget::keyReleaseEvent(QKeyEvent* e) { KeyMessage(e, true); }

void PmWidget::closeEvent(QCloseEvent* e) {
  // The window manager's close goes through the program: WM_SAVEAPPLICATION,
  // then WM_CLOSE, whose handling decides whether the window goes.
  e->ignore();
  WinSendMsg(hwnd_, WM_SAVEAPPLICATION, nullptr, nullptr);
  WinPostMsg(hwnd_, WM_CLOSE, nullptr, nullptr);
}

void PmWidget::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::WindowStateChange || applying) return;
  Qt::WindowStates s = windowState();
  // Minimized is tested first because the toolkit can report a window as minimized and maximized
  // at once.
  ULONG fl = (s & Qt::WindowMinimized)   ? SWP_MINIMIZE
             : (s & Qt::WindowMaximized) ? SWP_MAXIMIZE
                                         : SWP_RESTORE;
  pm::NotifyMinMax(hwnd_, fl);
}

void PmWidget::focusInEvent(QFocusEvent*) { pm::NotifyFocus(hwnd_); }

}  // namespace pmqt
