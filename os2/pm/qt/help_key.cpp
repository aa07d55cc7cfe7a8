// F1 for every window of the program: an application-wide filter sees the
// key before any widget does, so that native controls (buttons, lists, the
// entry of a combo box) ask for help like PM's own windows.
#include "help_key.h"

#include <QApplication>
#include <QKeyEvent>

#include "qt_backend.h"

namespace pmqt {

namespace {

class HelpKeyFilter : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return QObject::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != 0)
      return QObject::eventFilter(watched, e);
    pm::HelpKey();
    return true;  // taken here, so it never travels on to a parent widget
  }
};

}  // namespace

void InstallHelpKey() {
  static HelpKeyFilter* filter = new HelpKeyFilter;
  qApp->installEventFilter(filter);
}

}  // namespace pmqt
