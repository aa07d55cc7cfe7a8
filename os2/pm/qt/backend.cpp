// The backend object: the application, the PM thread's event loop, and the
// visible counterparts of window records.
#include <thread_state.h>

#include <QAbstractEventDispatcher>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <cstdlib>

#include "overlay.h"
#include "pm_widget.h"
#include "qt_backend.h"

namespace pmqt {

namespace {

// Serves sent messages from inside any toolkit loop of the PM thread,
// nested ones included (a menu's, a file dialog's).
class SentMessageEvent : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    pending = false;
    pm::ServeSentMessages();
    return true;
  }
  std::atomic<bool> pending{false};
};

SentMessageEvent* sentServer = nullptr;
std::atomic<QAbstractEventDispatcher*> dispatcher{nullptr};

Qt::WindowFlags FlagsForFrame(ULONG fcf, ULONG style, bool dialog) {
  Qt::WindowFlags f = dialog ? Qt::Dialog : Qt::Window;
  f |= Qt::CustomizeWindowHint;
  if (fcf & FCF_TITLEBAR) f |= Qt::WindowTitleHint;
  if (fcf & FCF_SYSMENU) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (fcf & FCF_MINBUTTON) f |= Qt::WindowMinimizeButtonHint;
  if (fcf & FCF_MAXBUTTON) f |= Qt::WindowMaximizeButtonHint;
  if (!(fcf & (FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_BORDER | FCF_DLGBORDER)) &&
      !(style & (FS_DLGBORDER | FS_BORDER | FS_SIZEBORDER)))
    f |= Qt::FramelessWindowHint;
  return f;
}

void ApplyTopLevelFlags(pm::Window& w, PmWidget* pw) {
  if (pw->flagsApplied || pw->parentWidget()) return;
  pw->flagsApplied = true;
  pw->setWindowFlags(FlagsForFrame(w.frameFlags, w.style, w.isDialog));
  pw->setWindowTitle(QString::fromUtf8(w.text.c_str()));
  TRACKINFO ti{};
  if (WinSendMsg(w.hwnd, WM_QUERYTRACKINFO, MPFROMSHORT(TF_MOVE), &ti)) {
    pw->setMinimumSize(std::max<LONG>(ti.ptlMinTrackSize.x, 1),
                       std::max<LONG>(ti.ptlMinTrackSize.y, 1));
  }
  if (w.frameFlags & FCF_ICON) {
    if (HPOINTER icon = WinLoadPointer(HWND_DESKTOP, w.resModule, w.resId))
      pw->setWindowIcon(QIcon(PointerPixmap(icon)));
  }
  bool sizeable = (w.frameFlags & FCF_SIZEBORDER) || (w.style & FS_SIZEBORDER);
  if (!sizeable) pw->setFixedSize(std::max<LONG>(w.cx, 1), std::max<LONG>(w.cy, 1));
}

class QtBackend : public pm::Backend {
 public:
  void StartOnPmThread() override {
    StartApplication();
    dispatcher = QAbstractEventDispatcher::instance();
    sentServer = new SentMessageEvent;
    RegisterBuiltinControls();
  }

  void CreateNative(pm::Window& w, PVOID ctlData) override {
    QWidget* widget = CreateWidget(w, ctlData);
    w.native = widget;
    if (!widget) return;
    PlaceWidget(w.hwnd);
    widget->setEnabled(!(w.style & WS_DISABLED));
  }

  void DestroyNative(pm::Window& w) override {
    auto* widget = static_cast<QWidget*>(w.native);
    w.native = nullptr;
    DetachBacking(w.hwnd);
    if (!widget) return;
    widget->hide();
    widget->setProperty("pmhwnd", 0u);
    // The widget may be inside one of its own event handlers right now.
    widget->setParent(nullptr);
    widget->deleteLater();
  }

  void GeometryChanged(pm::Window& w) override { PlaceWidget(w.hwnd); }

  void ZOrderChanged(pm::Window& w) override {
    auto* widget = static_cast<QWidget*>(w.native);
    if (!widget) return;
    // Restack the siblings from the bottom so that front() ends on top.
    auto siblings = pm::ChildrenOf(w.parent);
    if (widget->isWindow()) {
      if (siblings.empty() || siblings.front() == w.hwnd)
        widget->raise();
      else
        widget->lower();
      return;
    }
    for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) {
      if (QWidget* s = WidgetOf(*it)) s->raise();
    }
  }

  void VisibilityChanged(pm::Window& w) override {
    auto* widget = static_cast<QWidget*>(w.native);
    if (!widget) return;
    bool show = w.style & WS_VISIBLE;
    if (show) {
      if (auto* pw = dynamic_cast<PmWidget*>(widget)) ApplyTopLevelFlags(w, pw);
      PlaceWidget(w.hwnd);
    }
    widget->setVisible(show);
  }

  void EnabledChanged(pm::Window& w) override {
    if (auto* widget = static_cast<QWidget*>(w.native))
      widget->setEnabled(!(w.style & WS_DISABLED));
  }

  void TextChanged(pm::Window& w) override {
    auto* widget = static_cast<QWidget*>(w.native);
    if (!widget) return;
    if (widget->isWindow()) {
      widget->setWindowTitle(QString::fromUtf8(w.text.c_str()));
    } else {
      ApplyControlText(w, widget);
    }
  }

  bool QueryNativeText(pm::Window& w, std::string& text) override {
    auto* widget = static_cast<QWidget*>(w.native);
    if (!widget) return false;
    QVariant v = widget->property("pmtext");  // controls the user types into set it
    if (!v.isValid()) return false;
    text = v.toString().toStdString();
    return true;
  }

  void PresParamChanged(pm::Window& w, ULONG id) override {
    auto* widget = static_cast<QWidget*>(w.native);
    if (!widget) return;
    if (id == PP_FONTNAMESIZE) {
      widget->setFont(FontFor(w.hwnd));
    } else {
      QColor fg, bg;
      QPalette pal = widget->palette();
      if (ColorFor(w.hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, fg)) {
        for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
          pal.setColor(role, fg);
      }
      if (ColorFor(w.hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, bg)) {
        for (auto role : {QPalette::Window, QPalette::Button, QPalette::Base})
          pal.setColor(role, bg);
        if (auto b = BackingOf(w.hwnd)) {
          std::lock_guard lock(b->m);
          b->background = bg;
        }
      }
      widget->setPalette(pal);
    }
    Invalidate(w, nullptr, true);
  }

  void StateChanged(pm::Window& w) override {
    auto* widget = static_cast<QWidget*>(w.native);
    if (!widget || !widget->isWindow()) return;
    auto* pw = dynamic_cast<PmWidget*>(widget);
    if (pw) pw->applying = true;
    if (w.minimized)
      widget->showMinimized();
    else if (w.maximized)
      widget->showMaximized();
    else
      widget->showNormal();
    if (pw) pw->applying = false;
  }

  void Invalidate(pm::Window& w, const RECTL*, bool children) override {
    auto* widget = static_cast<QWidget*>(w.native);
    if (!widget) return;
    if (auto* pw = dynamic_cast<PmWidget*>(widget)) {
      pw->Invalidate();
    } else {
      ClearOverlay(w.hwnd);  // a control repaints as itself
      widget->update();
      // A list's rows are painted by its viewport, which an update of the
      // frame around it leaves as it was.
      if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) area->viewport()->update();
    }
    if (children) {
      for (HWND c : pm::ChildrenOf(w.hwnd)) {
        if (auto cw = pm::FindWindow(c)) Invalidate(*cw, nullptr, true);
      }
    }
  }

  void Update(pm::Window& w) override {
    if (auto* widget = static_cast<QWidget*>(w.native)) widget->repaint();
  }

  void DefaultPaint(pm::Window& w) override {
    // Frames and dialogs fill with the dialog background; other windows
    // keep what was drawn before, as on the original system.
    if (!w.isDialog && w.className != WC_FRAME) return;
    auto b = BackingOf(w.hwnd);
    if (!b) return;
    std::lock_guard lock(b->m);
    b->image.fill(b->background.isValid() ? b->background : ColorFromIndex(CLR_PALEGRAY));
  }

  void SetFocus(pm::Window* w) override {
    if (!w) return;
    if (auto* widget = static_cast<QWidget*>(w->native)) {
      if (widget->focusPolicy() == Qt::NoFocus) widget->setFocusPolicy(Qt::ClickFocus);
      widget->setFocus(Qt::OtherFocusReason);
    }
  }

  void Activate(pm::Window& w) override {
    if (auto* widget = static_cast<QWidget*>(w.native)) {
      widget->raise();
      widget->activateWindow();
    }
  }

  void SetModal(pm::Window& w, bool modal) override {
    auto* widget = static_cast<QWidget*>(w.native);
    if (!widget || !widget->isWindow()) return;
    bool visible = widget->isVisible();
    if (visible) widget->hide();
    widget->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    if (visible) widget->show();
  }

  LONG MenuHeight(pm::Window& frame) override {
    HWND menu = WinWindowFromID(frame.hwnd, FID_MENU);
    QWidget* widget = WidgetOf(menu);
    return widget ? widget->sizeHint().height() : 0;
  }

  void PumpEvents(int timeoutMs) override {
    QCoreApplication::sendPostedEvents();
    if (timeoutMs == 0) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      return;
    }
    // The wait ends at the next timer of the program's windows. One timer
    // serves every wait: it is started again only when this wait must end
    // sooner than it would fire (an early wake-up costs a look at the queue),
    // so that a thread taking message after message does not register and
    // drop a timer with the toolkit each time.
    if (timeoutMs > 0) {
      auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
      if (!wakeTimer_) {
        // Owned by the application: it goes when the application goes.
        wakeTimer_ = new QTimer(QCoreApplication::instance());
        wakeTimer_->setSingleShot(true);
        wakeTimer_->setTimerType(Qt::PreciseTimer);
      }
      if (!wakeTimer_->isActive() || due < wakeDue_) {
        wakeTimer_->start(timeoutMs);
        wakeDue_ = due;
      }
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }

  void Wake(bool sentMessage) override {
    if (sentMessage && sentServer && !sentServer->pending.exchange(true)) {
      QCoreApplication::postEvent(sentServer, new QEvent(QEvent::User));
    }
    if (QAbstractEventDispatcher* d = dispatcher.load()) d->wakeUp();
  }

  bool SysValue(LONG id, LONG& value) override {
    if (!QGuiApplication::instance()) return false;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return false;
    switch (id) {
      case SV_CXSCREEN:
        value = screen->geometry().width();
        return true;
      case SV_CYSCREEN:
        value = screen->geometry().height();
        return true;
      case SV_CXFULLSCREEN:
        value = screen->availableGeometry().width();
        return true;
      case SV_CYFULLSCREEN:
        value = screen->availableGeometry().height();
        return true;
      default:
        return false;
    }
  }

  void Alarm(ULONG) override {
    if (QApplication::instance()) QApplication::beep();
  }

 private:
  QPointer<QTimer> wakeTimer_;  // ends the PM thread's waits (PumpEvents)
  std::chrono::steady_clock::time_point wakeDue_;
};

// Installed when the library is loaded: a program that links the backend
// gets visible windows, one that links only the core does not.
struct Installer {
  Installer() {
    static QtBackend backend;
    pm::InstallBackend(&backend);
  }
} installer;

}  // namespace

void StartApplication() {
  if (QApplication::instance()) return;
  // Without a display the windows still exist, drawn offscreen.
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "delvix";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  InstallHelpKey();
  InstallKeyFilter();
}

}  // namespace pmqt
