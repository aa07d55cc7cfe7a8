// The spin button: a number between limits or an entry of a text array,
// read-only or editable. Spinning past either end wraps round; every change
// tells the owner SPBN_CHANGE, and the user's arrows SPBN_UPARROW or
// SPBN_DOWNARROW after it, so that an owner sees the new value with both.
#include <thread_state.h>

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <cstring>
#include <vector>

#include "qt_backend.h"

namespace pmqt {

namespace {

// A non-empty items_ makes value_ an index into the array. With items_ empty, value_ is the number
// itself. SetValue keeps value_ within lo_ to hi_ in both modes.
class SpinWidget : public QAbstractSpinBox, public TextApplier {
 public:
  SpinWidget(HWND hwnd, ULONG style, QWidget* parent)
      : QAbstractSpinBox(parent), hwnd_(hwnd), style_(style) {
    setReadOnly(style & SPBS_READONLY);
    setWrapping(true);
    setAlignment((style & SPBS_JUSTCENTER) == SPBS_JUSTCENTER ? Qt::AlignHCenter
                 : (style & SPBS_JUSTRIGHT)                   ? Qt::AlignRight
                                                              : Qt::AlignLeft);
    setProperty("pmtext", QString());
    Show();
  }

  // Replaces only the shown text. value_ stays as it was until TakeTyped reads the text back.
  void ApplyText(const std::string& text) override {
    lineEdit()->setText(QString::fromUtf8(text.c_str()));
    setProperty("pmtext", lineEdit()->text());
  }

  // Dropping the array returns the control to numbers. The bounds may come in either order, and a
  // value outside them moves to the nearer one without telling the owner: with limits 1 to 10, a
  // value of 0 becomes 1.
  void SetLimits(LONG upper, LONG lower) {
    items_.clear();
    lo_ = std::min(lower, upper);
    hi_ = std::max(lower, upper);
    SetValue(std::clamp(value_, lo_, hi_), false);
  }
  // A null array counts as empty and a null entry as an empty text. With no entries the control
  // falls back to showing a number, held at 0.
  void SetArray(const char* const* items, ULONG count) {
    items_.clear();
    if (!items) count = 0;
    for (ULONG i = 0; i < count; ++i) items_.push_back(QString::fromUtf8(items[i] ? items[i] : ""));
    lo_ = 0;
    hi_ = count ? static_cast<LONG>(count) - 1 : 0;
    SetValue(0, false);
  }
  void SetValue(LONG v, bool notify = true) {
    v = std::clamp(v, lo_, hi_);
    bool changed = v != value_;
    value_ = v;
    // Runs even when the value is unchanged, so typed text takes its normal form: "007" over a
    // value of 7 becomes "7" without SPBN_CHANGE.
    Show();
    if (notify && changed) NotifyOwner(hwnd_, SPBN_CHANGE);
  }
  // Reads the typed text back into the value; false when it is no valid one.
  bool TakeTyped() {
    QString t = lineEdit()->text().trimmed();
    if (!items_.empty()) {
      for (size_t i = 0; i < items_.size(); ++i) {
        // Blanks around either text do not matter, and of equal entries the first wins.
        if (items_[i].trimmed() == t) {
          SetValue(static_cast<LONG>(i));
          return true;
        }
      }
      return false;
    }
    bool ok = false;
    long v = t.toLong(&ok);
    // A number out of range is refused, not clamped; value_ and the typed text both stay.
    if (!ok || v < lo_ || v > hi_) return false;
    SetValue(static_cast<LONG>(v));
    return true;
  }
  // Spins by steps, wrapping round at the ends.
  void Spin(int steps, bool user) {
    LONG span = hi_ - lo_ + 1;
    if (span <= 0) return;
    // The remainder of a negative number is negative in C++, hence the second addition of span.
    // With limits 1 to 10, one step down from 1 gives -1, then 9, then 10; one step up from 10
    // gives 0, then 1.
    LONG v = ((value_ - lo_ + steps) % span + span) % span + lo_;
    SetValue(v);
    if (user) NotifyOwner(hwnd_, steps > 0 ? SPBN_UPARROW : SPBN_DOWNARROW);
  }

  LONG lo() const { return lo_; }
  LONG hi() const { return hi_; }
  LONG value() const { return value_; }
  QString text() const { return lineEdit()->text(); }
  // The limit also sets the width Show pads to with zeros, from the next time it runs.
  void SetTextLimit(int n) { lineEdit()->setMaxLength(std::max(n, 1)); }

  // Qt calls this for the arrows and keys, so it counts as the user's action; SPBM_SPINUP and
  // SPBM_SPINDOWN call Spin directly and send no arrow code.
  void stepBy(int steps) override { Spin(steps, true); }

 protected:
  // Both directions stay enabled at the limits, because Spin wraps there.
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
  void focusInEvent(QFocusEvent* e) override {
    QAbstractSpinBox::focusInEvent(e);
    pm::NotifyFocus(hwnd_);
    NotifyOwner(hwnd_, SPBN_SETFOCUS);
  }
  void focusOutEvent(QFocusEvent* e) override {
    QAbstractSpinBox::focusOutEvent(e);
    NotifyOwner(hwnd_, SPBN_KILLFOCUS);
  }

 private:
  void Show() {
    QString t;
    if (!items_.empty()) {
      // The index is valid only because SetArray sets the limits to the array's bounds and
      // SetValue clamps before calling here.
      t = items_[static_cast<size_t>(value_)];
    } else if (style_ & SPBS_PADWITHZEROS) {
      // 32767 is the default maximum length of QLineEdit and here means that no limit was set, so
      // nothing is padded. With a limit of 4, the value 7 shows as "0007".
      t = QString("%1").arg(value_, lineEdit()->maxLength() < 32767 ? lineEdit()->maxLength() : 0,
                            10, QChar('0'));
    } else {
      t = QString::number(value_);
    }
    lineEdit()->setText(t);
    // The property follows text set by the program, here and in ApplyText, but not what the user
    // types.
    setProperty("pmtext", t);
  }

  HWND hwnd_;
  ULONG style_;
  std::vector<QString> items_;
  LONG lo_ = 0, hi_ = 0, value_ = 0;
};

SpinWidget* SpinOf(HWND hwnd) { return dynamic_cast<SpinWidget*>(WidgetOf(hwnd)); }

QWidget* MakeSpin(pm::Window& w, QWidget* parent, PVOID) {
  return new SpinWidget(w.hwnd, w.style, parent);
}

MRESULT SpinProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  SpinWidget* s = SpinOf(hwnd);
  if (!s) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case SPBM_SETLIMITS:
    case SPBM_OVERRIDESETLIMITS:
      s->SetLimits(static_cast<LONG>(LONGFROMMP(mp1)), static_cast<LONG>(LONGFROMMP(mp2)));
      return MRFROMLONG(TRUE);
    case SPBM_QUERYLIMITS:
      if (auto* up = static_cast<LONG*>(mp1)) *up = s->hi();
      if (auto* low = static_cast<LONG*>(mp2)) *low = s->lo();
      return MRFROMLONG(TRUE);
    case SPBM_SETARRAY:
      s->SetArray(static_cast<const char* const*>(mp1), LONGFROMMP(mp2));
      return MRFROMLONG(TRUE);
    case SPBM_SETCURRENTVALUE:
      s->SetValue(static_cast<LONG>(LONGFROMMP(mp1)));
      return MRFROMLONG(TRUE);
    case SPBM_SPINUP:
      // A count of zero or less still spins one step.
      s->Spin(std::max<int>(1, static_cast<int>(LONGFROMMP(mp1))), false);
      return MRFROMLONG(TRUE);
    case SPBM_SPINDOWN:
      s->Spin(-std::max<int>(1, static_cast<int>(LONGFROMMP(mp1))), false);
      return MRFROMLONG(TRUE);
    case SPBM_SETTEXTLIMIT:
      s->SetTextLimit(SHORT1FROMMP(mp1));
      return MRFROMLONG(TRUE);
    case SPBM_SETMASTER:
      return MRFROMLONG(TRUE);
    case SPBM_QUERYVALUE: {
      USHORT cch = SHORT1FROMMP(mp2), how = SHORT2FROMMP(mp2);
      bool valid = true;
      // TakeTyped runs first for either update mode, so valid text is taken over and may send
      // SPBN_CHANGE during the query. SPBQ_ALWAYSUPDATE merely reports success when the text was
      // not valid.
      if (how != SPBQ_DONOTUPDATE) valid = s->TakeTyped() || how == SPBQ_ALWAYSUPDATE;
      // A buffer length of 0 means that mp1 points to a LONG for the value; otherwise it is a text
      // buffer. The output is written even when the result is FALSE.
      if (cch == 0) {
        if (auto* v = static_cast<LONG*>(mp1)) *v = s->value();
      } else {
        // The text is cut to the buffer at a character boundary.
        pm::CopyTextOut(s->text().toStdString(), cch, static_cast<PCHAR>(mp1));
      }
      return MRFROMLONG(valid);
    }
    case WM_QUERYDLGCODE:
      return MRFROMLONG(DLGC_ENTRYFIELD);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

void RegisterSpinButton() { RegisterControl(WC_SPINBUTTON, SpinProc, 0, MakeSpin); }

}  // namespace pmqt
