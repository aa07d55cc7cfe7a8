// The table of control classes and their widgets, the placement of widgets
// by PM geometry, and the built-in controls: buttons (push, check, radio,
// three-state), static texts, group boxes, rectangles and frames; the other
// control families register themselves from their own files.
#include <dialog.h>
#include <templates.h>
#include <thread_state.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <map>

#include "overlay.h"
#include "pm_widget.h"
#include "qt_backend.h"

namespace pmqt {

namespace {

// Built on first use, so registration works whenever it first runs. RegisterControl fills this one
// table and FindControlFactory reads it.
std::map<std::string, ControlFactory>& Factories() {
  static std::map<std::string, ControlFactory> table;
  return table;
}

// Read from the live window each time, so a style changed after creation counts at once.
ULONG ButtonKind(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE) & BS_PRIMARYSTYLES; }

bool IsRadio(ULONG kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }

// An auto radio button checks itself and clears the others of its group.
void CheckRadioInGroup(HWND hwnd) {
  HWND parent = WinQueryWindow(hwnd, QW_PARENT);
  HWND first = WinEnumDlgItem(parent, hwnd, EDI_FIRSTGROUPITEM);
  // The walk is a ring: after the last item of the group the first comes again, which ends the
  // loop. The body runs before the test because the first item has to be handled too.
  HWND h = first;
  do {
    // The others are cleared by message, so a subclassed button sees the change as well. This
    // button is set only after the loop, so two radio buttons are not left checked while the walk
    // is under way.
    if (h != hwnd && IsRadio(ButtonKind(h))) WinSendMsg(h, BM_SETCHECK, MPFROMSHORT(0), nullptr);
    h = WinEnumDlgItem(parent, h, EDI_NEXTGROUPITEM);
  } while (h && h != first);
  WinSendMsg(hwnd, BM_SETCHECK, MPFROMSHORT(1), nullptr);
}

// Runs from the toolkit's clicked signal. Push buttons post their command and return without a
// WM_CONTROL. The automatic kinds change their state first and then send BN_CLICKED, so an owner
// that queries the button in its handler reads the new state. Kinds without a case here keep their
// state and leave the change to the owner.
void ButtonClicked(HWND hwnd) {
  ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
  ULONG kind = style & BS_PRIMARYSTYLES;
  HWND owner = WinQueryWindow(hwnd, QW_OWNER);
  USHORT id = WinQueryWindowUShort(hwnd, QWS_ID);
  switch (kind) {
    case BS_PUSHBUTTON:
      // Both messages are posted, not sent: the owner acts on them after the toolkit has finished
      // with the click, which matters when the answer is to destroy the dialog and this button
      // with it.
      if (style & BS_HELP) {
        WinPostMsg(owner, WM_HELP, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
      } else {
        WinPostMsg(owner, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
      }
      return;
    case BS_AUTOCHECKBOX: {
      ULONG state = LONGFROMMR(WinSendMsg(hwnd, BM_QUERYCHECK, nullptr, nullptr));
      WinSendMsg(hwnd, BM_SETCHECK, MPFROMSHORT(state ? 0 : 1), nullptr);
      break;
    }
    case BS_AUTO3STATE: {
      ULONG state = LONGFROMMR(WinSendMsg(hwnd, BM_QUERYCHECK, nullptr, nullptr));
      // The states go round 0, 1, 2 and back to 0: from 2, (2 + 1) % 3 gives 0.
      WinSendMsg(hwnd, BM_SETCHECK, MPFROMSHORT((state + 1) % 3), nullptr);
      break;
    }
    case BS_AUTORADIOBUTTON:
      CheckRadioInGroup(hwnd);
      break;
    default:
      break;
  }
  WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, BN_CLICKED), MPFROMHWND(hwnd));
}

// A push button hands its mouse to its window procedure first, so that a
// subclass can track the pointer over it or answer the second button (the
// column headings of a list do both). A message answered with TRUE is
// taken: the toolkit does not see the event, so a press taken on a border
// never clicks the button.
class PushButtonMouse : public QObject {
 public:
  // The parent is the button itself, which therefore owns the filter and deletes it along with
  // itself.
  PushButtonMouse(HWND hwnd, QObject* parent) : QObject(parent), hwnd_(hwnd) {}

 protected:
  // Turns moves, presses and releases into PM messages for hwnd_. Other events go straight on to
  // the toolkit, and so do presses and releases of buttons that have no message below, as msg then
  // stays 0.
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* w = static_cast<QWidget*>(watched);
    ULONG msg = 0;
    QEvent::Type type = event->type();
    if (type == QEvent::ContextMenu) return true;  // the second button came as WM_BUTTON2DOWN
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress &&
        type != QEvent::MouseButtonRelease)
      return false;
    auto* e = static_cast<QMouseEvent*>(event);
    if (type == QEvent::MouseMove) {
      msg = WM_MOUSEMOVE;
    } else if (type == QEvent::MouseButtonPress) {
      msg = e->button() == Qt::LeftButton    ? WM_BUTTON1DOWN
            : e->button() == Qt::RightButton ? WM_BUTTON2DOWN
                                             : 0;
    } else {
      msg = e->button() == Qt::LeftButton ? WM_BUTTON1UP : 0;
    }
    if (!msg) return false;
    QPoint pos = e->position().toPoint();
    // PM counts y upwards from the bottom edge: in a button 20 high the toolkit's y 0 becomes 19
    // and its y 19 becomes 0. A nonzero answer makes the filter return true, which stops the event
    // here.
    return WinSendMsg(hwnd_, msg, MPFROM2SHORT(pos.x(), w->height() - 1 - pos.y()),
                      MPFROM2SHORT(0, KeyboardFlags(e->modifiers()))) != nullptr;
  }

 private:
  HWND hwnd_;
};

// The toolkit's own toggling is switched off: the PM rules of ButtonClicked
// decide whether and how a button changes its state.
class PmCheckBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  // The toolkit calls this just before it emits clicked. With nothing done here the signal still
  // comes, and ButtonClicked finds the old state to work from. If the toolkit toggled as well, an
  // auto check box would go from 0 to 1 here and straight back to 0 there.
  void nextCheckState() override {}
};

class PmRadioButton : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;

 protected:
  void nextCheckState() override {}
};

// The resource id of a picture named "#n" in a control's text, else 0.
ULONG PictureId(const std::string& text) {
  // "#12" gives 12, while "#", "#1x" and "12" give 0. "#0" gives 0 too, so an id of 0 cannot be
  // named.
  if (text.size() < 2 || text[0] != '#') return 0;
  ULONG id = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    // The bound is tested before the next digit is added, so id * 10 + 9 is at most 655359 and
    // cannot overflow however long the text is.
    if (text[i] < '0' || text[i] > '9' || id > 0xFFFF) return 0;
    id = id * 10 + static_cast<ULONG>(text[i] - '0');
  }
  return id;
}

// The pointer or bitmap a control names, from the module of the dialog
// template being built (0, the program's own, otherwise). Null when the
// resource is missing: the control then shows nothing rather than "#n".
QPixmap ResourcePicture(const pm::Window& w, bool bitmap) {
  ULONG id = PictureId(w.text);
  if (id == 0) return {};
  HMODULE hmod = pm::TemplateModule();
  if (bitmap) {
    HBITMAP hbm = GpiLoadBitmap(0, hmod, id, 0, 0);
    if (hbm == 0) return {};
    std::shared_ptr<QImage> image = BitmapImage(hbm);
    QPixmap pixmap = image ? QPixmap::fromImage(*image) : QPixmap();
    // The pixmap holds its own pixels by now, so the handle can go. The early return above leaves
    // nothing to free.
    GpiDeleteBitmap(hbm);
    return pixmap;
  }
  HPOINTER hptr = WinLoadPointer(HWND_DESKTOP, hmod, id);
  if (hptr == 0) return {};
  QPixmap pixmap = PointerPixmap(hptr);
  WinDestroyPointer(hptr);
  return pixmap;
}

QWidget* MakeButton(pm::Window& w, QWidget* parent, PVOID) {
  ULONG kind = w.style & BS_PRIMARYSTYLES;
  QAbstractButton* b;
  if (kind == BS_PUSHBUTTON || kind == BS_USERBUTTON) {
    auto* p = new QPushButton(parent);
    // Only BS_DEFAULT and BM_SETDEFAULT decide which button is the default; otherwise the toolkit
    // could make a button in a dialog the default when it gets the focus.
    p->setAutoDefault(false);
    p->setDefault(w.style & BS_DEFAULT);
    // Without tracking, moves arrive only while a mouse button is held, and the window procedure
    // would miss the pointer passing over.
    p->setMouseTracking(true);
    p->installEventFilter(new PushButtonMouse(w.hwnd, p));
    b = p;
  } else if (IsRadio(kind)) {
    auto* r = new PmRadioButton(parent);
    // The toolkit's exclusion works on all radio buttons of one parent and knows nothing of PM
    // groups. It also refuses to uncheck the checked button, which would defeat the BM_SETCHECK 0
    // that CheckRadioInGroup sends.
    r->setAutoExclusive(false);
    b = r;
  } else {
    auto* c = new PmCheckBox(parent);
    c->setTristate(kind == BS_3STATE || kind == BS_AUTO3STATE);
    b = c;
  }
  b->setCheckable(kind != BS_PUSHBUTTON && kind != BS_USERBUTTON);
  QPixmap icon = (w.style & BS_MINIICON) ? ResourcePicture(w, false) : QPixmap();
  if (!icon.isNull()) {
    // A mini-icon button shows its pointer at the small icon size instead of a text.
    b->setIcon(QIcon(icon));
    b->setIconSize(QSize(16, 16));
  } else if (!(w.style & BS_MINIICON) || PictureId(w.text) == 0) {
    b->setText(MnemonicText(w.text));
  }
  // With BS_NOPOINTERFOCUS a click leaves the focus where it is, though Tab still reaches the
  // button.
  b->setFocusPolicy((w.style & BS_NOPOINTERFOCUS) ? Qt::TabFocus : Qt::StrongFocus);
  HWND hwnd = w.hwnd;
  // The handle is captured by value, so the handler does not depend on the window record passed
  // in. It fires for user clicks and for BM_CLICK alike.
  QObject::connect(b, &QAbstractButton::clicked, b, [hwnd](bool) { ButtonClicked(hwnd); });
  return b;
}

MRESULT ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto* b = qobject_cast<QAbstractButton*>(WidgetOf(hwnd));
  switch (msg) {
    case BM_QUERYCHECK:
      if (!b) return nullptr;
      if (auto* c = qobject_cast<QCheckBox*>(b); c && c->isTristate())
        return MRFROMSHORT(c->checkState() == Qt::PartiallyChecked ? 2 : c->isChecked() ? 1 : 0);
      return MRFROMSHORT(b->isChecked() ? 1 : 0);
    case BM_SETCHECK: {
      if (!b) return nullptr;
      // Asked directly, not by message, so a subclass sees the one BM_SETCHECK and no extra query.
      USHORT old = SHORT1FROMMR(ButtonProc(hwnd, BM_QUERYCHECK, nullptr, nullptr));
      USHORT state = SHORT1FROMMP(mp1);
      if (auto* c = qobject_cast<QCheckBox*>(b); c && c->isTristate()) {
        c->setCheckState(state == 2 ? Qt::PartiallyChecked : state ? Qt::Checked : Qt::Unchecked);
      } else {
        // Setting the state from code does not emit clicked, so BM_SETCHECK never leads back into
        // ButtonClicked and the owner is not notified.
        b->setChecked(state != 0);
      }
      return MRFROMSHORT(old);
    }
    case BM_QUERYCHECKINDEX: {
      HWND parent = WinQueryWindow(hwnd, QW_PARENT);
      HWND first = WinEnumDlgItem(parent, hwnd, EDI_FIRSTGROUPITEM);
      // Only radio buttons are counted: in a group of a text, radio A and a checked radio B the
      // answer is 1. It is -1 when none is checked.
      SHORT index = 0;
      HWND h = first;
      do {
        if (IsRadio(ButtonKind(h))) {
          if (WinSendMsg(h, BM_QUERYCHECK, nullptr, nullptr)) return MRFROMSHORT(index);
          ++index;
        }
        h = WinEnumDlgItem(parent, h, EDI_NEXTGROUPITEM);
      } while (h && h != first);
      return MRFROMSHORT(-1);
    }
    case BM_CLICK:
      // Takes the same path as a user's click, through ButtonClicked. A disabled button ignores
      // it.
      if (b) b->click();
      return nullptr;
    case BM_QUERYHILITE:
      return MRFROMLONG(b && b->isDown());
    case BM_SETHILITE:
      if (b) b->setDown(SHORT1FROMMP(mp1) != 0);
      return MRFROMLONG(TRUE);
    case BM_SETDEFAULT: {
      ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
      style = SHORT1FROMMP(mp1) ? (style | BS_DEFAULT) : (style & ~BS_DEFAULT);
      // The style bit and the widget change together, because WM_QUERYDLGCODE below answers from
      // the style and not from the widget.
      WinSetWindowULong(hwnd, QWL_STYLE, style);
      if (auto* p = qobject_cast<QPushButton*>(b)) p->setDefault(SHORT1FROMMP(mp1));
      return MRFROMLONG(TRUE);
    }
    case WM_QUERYDLGCODE: {
      ULONG kind = ButtonKind(hwnd);
      if (kind == BS_PUSHBUTTON)
        return MRFROMLONG(DLGC_BUTTON | DLGC_PUSHBUTTON |
                          ((WinQueryWindowULong(hwnd, QWL_STYLE) & BS_DEFAULT) ? DLGC_DEFAULT : 0));
      return MRFROMLONG(DLGC_BUTTON | (IsRadio(kind) ? DLGC_RADIOBUTTON : DLGC_CHECKBOX));
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

// Centre wins over right and vertical centre over bottom when both bits are set. With none set,
// the text sits at the top left.
Qt::Alignment AlignmentFor(ULONG style) {
  Qt::Alignment a;
  a |= (style & DT_CENTER) ? Qt::AlignHCenter : (style & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  a |= (style & DT_VCENTER)  ? Qt::AlignVCenter
       : (style & DT_BOTTOM) ? Qt::AlignBottom
                             : Qt::AlignTop;
  return a;
}

QWidget* MakeStatic(pm::Window& w, QWidget* parent, PVOID) {
  // The autosize bit lies within the low byte and has to go, or an autosizing control would match
  // none of the cases below.
  ULONG kind = w.style & 0x00FF & ~SS_AUTOSIZE;
  switch (kind) {
    case SS_GROUPBOX: {
      auto* g = new QGroupBox(MnemonicText(w.text), parent);
      // The controls inside a group box are its siblings, not its children, so the box must let
      // the mouse through to them.
      g->setAttribute(Qt::WA_TransparentForMouseEvents);
      return g;
    }
    case SS_FGNDRECT:
    case SS_HALFTONERECT:
    case SS_BKGNDRECT:
    case SS_FGNDFRAME:
    case SS_HALFTONEFRAME:
    case SS_BKGNDFRAME: {
      auto* f = new QFrame(parent);
      // Relies on the three rectangle kinds being numbered below the three frame kinds.
      bool filled = kind <= SS_BKGNDRECT;
      QColor c = kind == SS_FGNDRECT || kind == SS_FGNDFRAME ? ColorFromIndex(CLR_BLACK)
                 : kind == SS_HALFTONERECT || kind == SS_HALFTONEFRAME
                     ? ColorFromIndex(CLR_DARKGRAY)
                     : ColorFromIndex(CLR_PALEGRAY);
      if (filled) {
        // A child widget does not paint its palette's window colour unless this is set.
        f->setAutoFillBackground(true);
        QPalette pal = f->palette();
        pal.setColor(QPalette::Window, c);
        f->setPalette(pal);
      } else {
        f->setFrameStyle(QFrame::Box | QFrame::Plain);
      }
      return f;
    }
    case SS_ICON:
    case SS_BITMAP: {
      // The picture centred in the control, made smaller to fit, never larger.
      auto* l = new QLabel(parent);
      QPixmap pixmap = ResourcePicture(w, kind == SS_BITMAP);
      // A 64 by 32 picture in a 32 by 32 control becomes 32 by 16. A control that has no size yet
      // keeps the picture as it is, since scaling to nothing would lose it.
      if (!pixmap.isNull() && w.cx > 0 && w.cy > 0 &&
          (pixmap.width() > w.cx || pixmap.height() > w.cy))
        pixmap = pixmap.scaled(w.cx, w.cy, Qt::KeepAspectRatio, Qt::SmoothTransformation);
      l->setPixmap(pixmap);
      l->setAlignment(Qt::AlignCenter);
      return l;
    }
    default: {
      // A plain-text label shows no mnemonic: the "~" marks are dropped.
      auto* l = new QLabel(QString::fromUtf8(w.text.c_str()).remove('~'), parent);
      l->setAlignment(AlignmentFor(w.style));
      l->setWordWrap(w.style & DT_WORDBREAK);
      // Otherwise the label would guess the format, and text that looks like markup would be
      // rendered as such.
      l->setTextFormat(Qt::PlainText);
      return l;
    }
  }
}

MRESULT StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_QUERYDLGCODE) return MRFROMLONG(DLGC_STATIC);
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

// The core gets the window procedure and this table the widget maker, both under the same class
// name. Registering a name again replaces its factory.
void RegisterControl(const std::string& className, PFNWP proc, ULONG cbWindowData,
                     ControlFactory factory) {
  pm::RegisterSystemClass(className, proc, 0, cbWindowData);
  Factories()[className] = std::move(factory);
}

// The pointer stays good while other classes are added, as map entries do not move. Null means the
// class has no widget of its own, and CreateWidget then makes a PmWidget.
const ControlFactory* FindControlFactory(const std::string& className) {
  auto it = Factories().find(className);
  return it == Factories().end() ? nullptr : &it->second;
}

// Has to run before the first control is created: CreateWidget would make a plain PmWidget for a
// class not yet in the table.
void RegisterBuiltinControls() {
  RegisterControl(WC_BUTTON, ButtonProc, 0, MakeButton);
  RegisterControl(WC_STATIC, StaticProc, 0, MakeStatic);
  RegisterListBox();
  RegisterEntryField();
  RegisterComboBox();
  RegisterSpinButton();
  RegisterScrollBar();
  RegisterNotebook();
  RegisterMenus();
  RegisterFileDialog();
}

// The message is sent, so the owner's handler has run by the time this returns and may have
// changed the control; callers must check their state again. An mp2 of 0 is replaced by the
// control's handle.
void NotifyOwner(HWND control, USHORT code, MPARAM mp2) {
  HWND owner = WinQueryWindow(control, QW_OWNER);
  if (!owner) return;
  USHORT id = WinQueryWindowUShort(control, QWS_ID);
  WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, code), mp2 ? mp2 : MPFROMHWND(control));
}

void ApplyControlText(pm::Window& w, QWidget* widget) {
  ClearOverlay(w.hwnd);
  QString text = MnemonicText(w.text);
  if (auto* b = qobject_cast<QAbstractButton*>(widget))
    b->setText(text);
  else if (auto* l = qobject_cast<QLabel*>(widget))
    l->setText(QString::fromUtf8(w.text.c_str()).remove('~'));
  else if (auto* g = qobject_cast<QGroupBox*>(widget))
    g->setTitle(text);
  else if (auto* t = dynamic_cast<TextApplier*>(widget))
    t->ApplyText(w.text);
}

// The toolkit marks a mnemonic with "&" where PM uses "~", so a real "&" has to be doubled: "~Cut
// & Paste" becomes "&Cut && Paste".
QString MnemonicText(const std::string& text) {
  QString in = QString::fromUtf8(text.c_str());
  QString out;
  for (QChar c : in) {
    if (c == '&')
      out += "&&";
    else if (c == '~')
      out += '&';
    else
      out += c;
  }
  return out;
}

// Null for an unknown window and for one that has no widget yet, so callers have to test the
// result. The lock covers the lookup only, not the use of the widget afterwards.
QWidget* WidgetOf(HWND hwnd) {
  // Asked on every message to a control: no share of the window is taken.
  std::lock_guard lock(pm::RegistryLock());
  pm::Window* w = pm::FindWindowLocked(hwnd);
  return w ? static_cast<QWidget*>(w->native) : nullptr;
}

HWND HwndOf(const QWidget* widget) {
  // A widget without the property gives 0, the same answer as for no widget.
  return widget ? static_cast<HWND>(widget->property("pmhwnd").toUInt()) : 0;
}

QWidget* CreateWidget(pm::Window& w, PVOID ctlData) {
  QWidget* parent = pm::IsRoot(w.parent) ? nullptr : WidgetOf(w.parent);
  // A null parent makes a top-level window, so a child whose parent has no widget must fail here
  // instead of turning into one.
  if (!pm::IsRoot(w.parent) && !parent) return nullptr;
  QWidget* widget;
  if (const ControlFactory* f = FindControlFactory(w.className)) {
    widget = (*f)(w, parent, ctlData);
    if (!widget) return nullptr;
    widget->setProperty("pmhwnd", static_cast<unsigned>(w.hwnd));
    // Controls that draw through their own backing (list boxes) get no overlay.
    if (!qobject_cast<QMenuBar*>(widget) && !widget->property("pmownbacking").toBool())
      AddOverlay(w.hwnd, widget);
  } else {
    widget = new PmWidget(w.hwnd, parent);
  }
  // An explicit hide also keeps a child from appearing by itself when its parent is shown.
  widget->hide();
  QFont font = FontFor(w.hwnd);
  // A child without presentation parameters of its own is left alone, so that it goes on following
  // its parent's font.
  if (!w.presParams.empty() || !parent) widget->setFont(font);
  return widget;
}

void PlaceWidget(HWND hwnd) {
  pm::WindowPtr w = pm::FindWindow(hwnd);
  if (!w || !w->native) return;
  auto* widget = static_cast<QWidget*>(w->native);
  LONG x, y, cx, cy, parentH;
  {
    // The four values are copied under the lock so that they belong together. It is released
    // before the toolkit is called, since geometry changes can send messages that need the
    // registry again.
    std::lock_guard lock(pm::RegistryLock());
    x = w->x;
    y = w->y;
    cx = w->cx;
    cy = w->cy;
  }
  if (widget->isWindow()) {
    parentH = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  } else {
    RECTL r{};
    WinQueryWindowRect(w->parent, &r);
    parentH = r.yTop;
  }
  auto* pw = dynamic_cast<PmWidget*>(widget);
  if (pw) pw->applying = true;
  // PM gives the bottom edge counted from the parent's bottom, the toolkit wants the top edge:
  // with a parent 400 high, y 10 and cy 50 the top is 400 - 10 - 50 = 340. Negative sizes become
  // 0.
  QRect target(x, parentH - y - cy, std::max<LONG>(cx, 0), std::max<LONG>(cy, 0));
  // Equal minimum and maximum sizes mark a window of fixed size. Its limits must move first, or
  // setGeometry below would be held to the old size.
  if (widget->isWindow() && widget->minimumSize() == widget->maximumSize() &&
      widget->minimumSize() != QSize(0, 0)) {
    widget->setFixedSize(target.size().expandedTo(QSize(1, 1)));
  }
  bool fitted = pw && widget->isWindow() && (w->style & WS_VISIBLE) && KeepOnScreen(hwnd, target);
  if (widget->geometry() != target) widget->setGeometry(target);
  // A hidden widget hears of its size only when shown; drawing may come first.
  if (pw) {
    pw->ResizeBacking(target.size());
    pw->applying = false;
  }
  if (fitted) {
    // The record says where the window went.
    QRect at = widget->geometry();
    // Turns the position back into PM terms: a top of 340 and a height of 50 under a parent of 400
    // give y 10. It is read from the widget, which may differ from what the record asked for.
    pm::NotifyMoved(hwnd, at.x(), parentH - at.y() - at.height());
  }
}

}  // namespace pmqt
