// The entry field: one line of text with a byte limit, selection, insert or
// overwrite mode, read-only, the clipboard; keys go through the window
// procedure (WM_CHAR) so that a subclass sees every one of them first.
#include <accel.h>
#include <thread_state.h>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

#include "pm_widget.h"
#include "qt_backend.h"

namespace pmqt {

namespace {

// The default limit of an entry field without one of its own.
constexpr int kDefaultLimit = 32;

// Cuts UTF-8 text to at most `limit` bytes at a character boundary.
QString CutToBytes(const QString& text, int limit) {
  QByteArray utf8 = text.toUtf8();
  if (utf8.size() <= limit) return text;
  int n = limit;
  while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
  return QString::fromUtf8(utf8.left(n));
}

class EntryWidget : public QLineEdit, public TextApplier {
 public:
  EntryWidget(HWND hwnd, ULONG style, QWidget* parent) : QLineEdit(parent), hwnd_(hwnd) {
    setFrame(style & ES_MARGIN);
    setReadOnly(style & ES_READONLY);
    if (style & ES_UNREADABLE) setEchoMode(QLineEdit::Password);
    setAlignment((style & ES_RIGHT)    ? Qt::AlignRight
                 : (style & ES_CENTER) ? Qt::AlignHCenter
                                       : Qt::AlignLeft);
    SetLimit(kDefaultLimit);
    setProperty("pmtext", QString());
    connect(this, &QLineEdit::textChanged, this, [this](const QString& t) {
      QString cut = CutToBytes(t, limit_);
      if (cut != t) {
        // Refused beyond the limit: the text keeps the bytes that fit.
        setText(cut);
        NotifyOwner(hwnd_, EN_OVERFLOW);
        return;
      }
      setProperty("pmtext", t);
      changed_ = true;
      NotifyOwner(hwnd_, EN_CHANGE);
    });
  }

  void ApplyText(const std::string& text) override {
    setText(CutToBytes(QString::fromUtf8(text.c_str()), limit_));
  }

  void SetLimit(int bytes) {
    limit_ = std::max(bytes, 0);
    setMaxLength(std::max(limit_, 1));
    if (text().toUtf8().size() > limit_) setText(CutToBytes(text(), limit_));
  }
  bool overwrite = false;

  // Scrolls so that character `first` is the leftmost one shown. The line
  // edit keeps its scroll offset to itself and moves it only when it paints
  // (to keep the cursor in view, and never leaving room after the text's
  // end), so the cursor is led there with a paint after each step: first to
  // the end, then back to `first`. A text whose rest fits from an earlier
  // character shows its whole tail instead. The cursor returns to where it
  // was when that is still in view; otherwise it stays on the first
  // character shown.
  void ShowFrom(int first) {
    int length = static_cast<int>(text().length());
    first = std::clamp(first, 0, length);
    int cursor = cursorPosition();
    int selStart = selectionStart(), selLength = selectedText().length();
    deselect();
    setCursorPosition(length);
    SyncScroll();
    setCursorPosition(first);
    SyncScroll();
    int shown = FirstShown();
    if (selStart >= shown && selStart + selLength <= LastShown() && selLength > 0)
      setSelection(selStart, selLength);
    else if (cursor >= shown && cursor <= LastShown())
      setCursorPosition(cursor);
  }

  // The first and last character positions in view, after the last paint.
  int FirstShown() {
    SyncScroll();
    QRect r = TextArea();
    return cursorPositionAt(QPoint(r.left() + 1, r.center().y()));
  }
  int LastShown() {
    QRect r = TextArea();
    return cursorPositionAt(QPoint(r.right() - 1, r.center().y()));
  }

  bool TakeChanged() {
    bool c = changed_;
    changed_ = false;
    return c;
  }

  // WM_CHAR reached the default procedure: applies the key it stands for.
  bool ApplyKey(MPARAM mp1, MPARAM mp2) {
    if (pending_) {
      QKeyEvent* e = pending_;
      pending_ = nullptr;
      Edit(e);
      return e->isAccepted();
    }
    // A WM_CHAR that the program made up.
    USHORT fs = CHARMSG_FS(mp1);
    if (fs & KC_KEYUP) return false;
    if ((fs & KC_CHAR) && !(fs & (KC_CTRL | KC_ALT))) {
      QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(CHARMSG_CHR(mp2))));
      Edit(&e);
      return true;
    }
    return false;
  }

 protected:
  void keyPressEvent(QKeyEvent* e) override { Key(e, false); }
  void keyReleaseEvent(QKeyEvent* e) override { Key(e, true); }
  void focusInEvent(QFocusEvent* e) override {
    QLineEdit::focusInEvent(e);
    pm::NotifyFocus(hwnd_);
    NotifyOwner(hwnd_, EN_SETFOCUS);
  }
  void focusOutEvent(QFocusEvent* e) override {
    QLineEdit::focusOutEvent(e);
    NotifyOwner(hwnd_, EN_KILLFOCUS);
  }

 private:
  void Key(QKeyEvent* e, bool up) {
    MPARAM mp1, mp2;
    if (!KeyToChar(e, up, mp1, mp2)) {
      if (!up) QLineEdit::keyPressEvent(e);
      return;
    }
    HWND frame;
    USHORT cmd;
    if (!up && pm::TranslateAccel(hwnd_, CHARMSG_FS(mp1), CHARMSG_CHR(mp2), CHARMSG_VKEY(mp2),
                                  frame, cmd)) {
      WinPostMsg(frame, WM_COMMAND, MPFROMSHORT(cmd), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
      return;
    }
    pending_ = up ? nullptr : e;
    bool used = WinSendMsg(hwnd_, WM_CHAR, mp1, mp2) != nullptr;
    pending_ = nullptr;
    if (!used) e->ignore();
  }

  void Edit(QKeyEvent* e) {
    // Alt with a character is a mnemonic or a menu's, never text.
    if ((e->modifiers() & Qt::AltModifier) && !(e->modifiers() & Qt::ControlModifier) &&
        !e->text().isEmpty() && e->text()[0].isPrint()) {
      e->ignore();
      return;
    }
    if (e->key() == Qt::Key_Insert && e->modifiers() == Qt::NoModifier) {
      overwrite = !overwrite;
      NotifyOwner(hwnd_, EN_INSERTMODETOGGLE);
      e->accept();
      return;
    }
    // Overwrite mode: a typed character replaces the one after the cursor.
    if (overwrite && !e->text().isEmpty() && e->text()[0].isPrint() && !hasSelectedText() &&
        cursorPosition() < text().length()) {
      setSelection(cursorPosition(), 1);
    }
    QLineEdit::keyPressEvent(e);
  }

  // Paints into a scratch picture: the line edit works out its scroll
  // offset only while painting.
  void SyncScroll() {
    if (width() <= 0 || height() <= 0) return;
    QPixmap scratch(size());
    render(&scratch);
  }

  // Where the text is drawn: the contents less the text margins and the
  // line edit's own two pixels on each side.
  QRect TextArea() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    return r.marginsRemoved(textMargins()).adjusted(2, 0, -2, 0);
  }

  HWND hwnd_;
  int limit_ = kDefaultLimit;
  bool changed_ = false;
  QKeyEvent* pending_ = nullptr;
};

EntryWidget* EntryOf(HWND hwnd) { return dynamic_cast<EntryWidget*>(WidgetOf(hwnd)); }

QWidget* MakeEntry(pm::Window& w, QWidget* parent, PVOID ctlData) {
  auto* e = new EntryWidget(w.hwnd, w.style, parent);
  if (auto* data = static_cast<const ENTRYFDATA*>(ctlData); data && data->cb >= 4)
    e->SetLimit(data->cchEditLimit);
  // The starting text is no change to tell the owner of.
  e->blockSignals(true);
  e->ApplyText(w.text);
  e->blockSignals(false);
  e->setProperty("pmtext", e->text());
  return e;
}

MRESULT EntryProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  EntryWidget* e = EntryOf(hwnd);
  if (!e) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_CHAR:
      return MRFROMLONG(e->ApplyKey(mp1, mp2));
    case EM_SETTEXTLIMIT:
      e->SetLimit(SHORT1FROMMP(mp1));
      return MRFROMLONG(TRUE);
    case EM_QUERYSEL: {
      int start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
      int end = e->hasSelectedText() ? e->selectionEnd() : start;
      return MRFROM2SHORT(start, end);
    }
    case EM_SETSEL: {
      int len = static_cast<int>(e->text().length());
      int first = std::min<int>(SHORT1FROMMP(mp1), len);
      int last = std::min<int>(SHORT2FROMMP(mp1), len);
      if (first == last) {
        e->deselect();
        e->setCursorPosition(first);
      } else {
        e->setSelection(first, last - first);
      }
      return MRFROMLONG(TRUE);
    }
    case EM_QUERYCHANGED:
      return MRFROMLONG(e->TakeChanged());
    case EM_CUT:
      e->cut();
      return MRFROMLONG(TRUE);
    case EM_COPY:
      e->copy();
      return MRFROMLONG(TRUE);
    case EM_PASTE:
      e->paste();
      return MRFROMLONG(TRUE);
    case EM_CLEAR:
      e->del();
      return MRFROMLONG(TRUE);
    case EM_QUERYREADONLY:
      return MRFROMLONG(e->isReadOnly());
    case EM_SETREADONLY: {
      bool old = e->isReadOnly();
      e->setReadOnly(SHORT1FROMMP(mp1) != 0);
      return MRFROMLONG(old);
    }
    case EM_SETINSERTMODE: {
      bool wasInsert = !e->overwrite;
      e->overwrite = SHORT1FROMMP(mp1) == 0;
      return MRFROMLONG(wasInsert);
    }
    case EM_QUERYINSERTMODE:
      return MRFROMLONG(!e->overwrite);
    case EM_QUERYFIRSTCHAR:
      return MRFROMSHORT(static_cast<SHORT>(e->FirstShown()));
    case EM_SETFIRSTCHAR:
      e->ShowFrom(SHORT1FROMMP(mp1));
      return MRFROMLONG(TRUE);
    case WM_QUERYDLGCODE:
      return MRFROMLONG(DLGC_ENTRYFIELD);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

void RegisterEntryField() { RegisterControl(WC_ENTRYFIELD, EntryProc, 0, MakeEntry); }

}  // namespace pmqt
