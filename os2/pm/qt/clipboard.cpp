// The clipboard: CF_TEXT as UTF-8. The layer keeps its own copy of what was
// set, and on the PM thread it shares the text with the host's clipboard
// (so that entry fields' copy and paste and other programs see it).
#include <thread_state.h>

#include <QApplication>
#include <QClipboard>
#include <QThread>
#include <mutex>
#include <string>

#include "qt_backend.h"

namespace pmqt {

namespace {

struct Clipboard {
  std::mutex m;
  bool hasText = false;
  std::string text;
};

Clipboard& Clip() {
  static Clipboard* c = new Clipboard;
  return *c;
}

bool OnGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// The host's text wins when it changed behind the layer's back.
void SyncFromHost() {
  if (!OnGuiThread()) return;
  QString host = QGuiApplication::clipboard()->text();
  std::lock_guard lock(Clip().m);
  if (!host.isEmpty()) {
    Clip().text = host.toStdString();
    Clip().hasText = true;
  }
}

}  // namespace

}  // namespace pmqt

using namespace pmqt;

extern "C" {

BOOL WinOpenClipbrd(HAB) { return TRUE; }

BOOL WinCloseClipbrd(HAB) { return TRUE; }

BOOL WinEmptyClipbrd(HAB) {
  {
    std::lock_guard lock(Clip().m);
    Clip().hasText = false;
    Clip().text.clear();
  }
  if (OnGuiThread()) QGuiApplication::clipboard()->clear();
  return TRUE;
}

BOOL WinSetClipbrdData(HAB, uintptr_t ulData, ULONG fmt, ULONG rgfFmtInfo) {
  if (fmt != CF_TEXT || !(rgfFmtInfo & CFI_POINTER) || !ulData) return FALSE;
  std::string text(reinterpret_cast<const char*>(ulData));
  if (OnGuiThread()) QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  std::lock_guard lock(Clip().m);
  Clip().text = std::move(text);
  Clip().hasText = true;
  return TRUE;
}

uintptr_t WinQueryClipbrdData(HAB, ULONG fmt) {
  if (fmt != CF_TEXT) return 0;
  SyncFromHost();
  std::lock_guard lock(Clip().m);
  // The text stays valid until the clipboard next changes.
  return Clip().hasText ? reinterpret_cast<uintptr_t>(Clip().text.c_str()) : 0;
}

BOOL WinQueryClipbrdFmtInfo(HAB, ULONG fmt, PULONG prgfFmtInfo) {
  if (fmt != CF_TEXT) return FALSE;
  SyncFromHost();
  std::lock_guard lock(Clip().m);
  if (!Clip().hasText) return FALSE;
  if (prgfFmtInfo) *prgfFmtInfo = CFI_POINTER;
  return TRUE;
}

}  // extern "C"
