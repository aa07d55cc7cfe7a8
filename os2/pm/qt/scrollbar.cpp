// The scroll bar: range, position and thumb size set by its owner; the
// user's line, page and drag actions become WM_VSCROLL or WM_HSCROLL to the
// owner, which moves the thumb itself (the bar never moves on its own,
// except under the pointer while the thumb is dragged).
#include <thread_state.h>

#include <QScrollBar>

#include "qt_backend.h"

namespace pmqt {

namespace {

class ScrollWidget : public QScrollBar {
 public:
  ScrollWidget(HWND hwnd, ULONG style, QWidget* parent)
      : QScrollBar((style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent), hwnd_(hwnd) {
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { Action(action); });
    connect(this, &QAbstractSlider::sliderReleased, this, [this] {
      Tell(SB_SLIDERPOSITION, sliderPosition());
      Tell(SB_ENDSCROLL, value());
    });
  }

 private:
  void Action(int action) {
    USHORT cmd;
    switch (action) {
      case SliderSingleStepSub:
        cmd = SB_LINEUP;
        break;
      case SliderSingleStepAdd:
        cmd = SB_LINEDOWN;
        break;
      case SliderPageStepSub:
        cmd = SB_PAGEUP;
        break;
      case SliderPageStepAdd:
        cmd = SB_PAGEDOWN;
        break;
      case SliderMove:
        Tell(SB_SLIDERTRACK, sliderPosition());
        return;
      default:
        return;
    }
    // The owner decides the new position.
    setSliderPosition(value());
    Tell(cmd, value());
    Tell(SB_ENDSCROLL, value());
  }

  void Tell(USHORT cmd, int pos) {
    HWND owner = WinQueryWindow(hwnd_, QW_OWNER);
    if (!owner) return;
    ULONG msg = orientation() == Qt::Vertical ? WM_VSCROLL : WM_HSCROLL;
    WinSendMsg(owner, msg, MPFROMSHORT(WinQueryWindowUShort(hwnd_, QWS_ID)),
               MPFROM2SHORT(pos, cmd));
  }

  HWND hwnd_;
};

QWidget* MakeScroll(pm::Window& w, QWidget* parent, PVOID) {
  return new ScrollWidget(w.hwnd, w.style, parent);
}

MRESULT ScrollProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto* s = dynamic_cast<ScrollWidget*>(WidgetOf(hwnd));
  if (!s) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case SBM_SETSCROLLBAR: {
      QSignalBlocker block(s);
      s->setRange(static_cast<SHORT>(SHORT1FROMMP(mp2)), static_cast<SHORT>(SHORT2FROMMP(mp2)));
      s->setValue(static_cast<SHORT>(SHORT1FROMMP(mp1)));
      return MRFROMLONG(TRUE);
    }
    case SBM_SETPOS: {
      QSignalBlocker block(s);
      s->setValue(static_cast<SHORT>(SHORT1FROMMP(mp1)));
      return MRFROMLONG(TRUE);
    }
    case SBM_QUERYPOS:
      return MRFROMSHORT(static_cast<SHORT>(s->value()));
    case SBM_QUERYRANGE:
      return MRFROM2SHORT(s->minimum(), s->maximum());
    case SBM_SETTHUMBSIZE:
      s->setPageStep(std::max<int>(1, SHORT1FROMMP(mp1)));
      return MRFROMLONG(TRUE);
    case WM_QUERYDLGCODE:
      return MRFROMLONG(DLGC_SCROLLBAR);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

void RegisterScrollBar() { RegisterControl(WC_SCROLLBAR, ScrollProc, 0, MakeScroll); }

}  // namespace pmqt
