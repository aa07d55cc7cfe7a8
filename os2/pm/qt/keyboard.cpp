// Keys of the program's windows that the toolkit would take for its own
// shortcuts: Alt with a character and F10 go to the focus window as WM_CHAR,
// so that the dialog's mnemonics and then the menu bar decide, in PM's
// order, rather than the toolkit's shortcut of one control (or none, where
// a control and the menu bar mark the same letter).
#include <QApplication>
#include <QKeyEvent>

#include "pm_widget.h"
#include "qt_backend.h"

namespace pmqt {

namespace {

class KeyFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || !dynamic_cast<PmWidget*>(w->window())) return false;
    auto* e = static_cast<QKeyEvent*>(event);
    Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    bool altChar = (mods & Qt::AltModifier) && !(mods & Qt::ControlModifier) &&
                   e->key() >= Qt::Key_Space && e->key() <= Qt::Key_ydiaeresis;
    bool f10 = e->key() == Qt::Key_F10 && mods == Qt::NoModifier;
    if (!altChar && !f10) return false;
    e->accept();  // comes as a key press to the focus window
    return true;
  }
};

}  // namespace

void InstallKeyFilter() { qApp->installEventFilter(new KeyFilter(qApp)); }

}  // namespace pmqt
