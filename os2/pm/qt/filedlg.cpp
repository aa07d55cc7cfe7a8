// The standard file dialog: open and save-as, with OS/2 paths in and out.
// The dialog has a PM window of its own for the program's hook procedure,
// which sees WM_INITDLG with the FILEDLG record before the dialog shows.
#include <os2layer.h>
#include <thread_state.h>

#include <QApplication>
#include <QFileDialog>
#include <QScreen>
#include <cstring>

#include "qt_backend.h"

namespace pmqt {

namespace {

constexpr const char* kFileDlgClass = "#FileDlg";

MRESULT FileDlgClassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinDefFileDlgProc(hwnd, msg, mp1, mp2);
}

// "C:\DIR\*.TXT" or "C:\DIR\NAME.TXT": the directory and the last part.
void SplitOs2(const std::string& full, std::string& dir, std::string& name) {
  size_t slash = full.find_last_of('\\');
  if (slash == std::string::npos) {
    dir.clear();
    name = full;
  } else {
    dir = full.substr(0, slash + 1);
    name = full.substr(slash + 1);
  }
}

}  // namespace

void RegisterFileDialog() { pm::RegisterSystemClass(kFileDlgClass, FileDlgClassProc, 0, 0); }

}  // namespace pmqt

using namespace pmqt;

extern "C" {

MRESULT WinDefFileDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) return MRFROMLONG(FALSE);
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

HWND WinFileDlg(HWND hwndParent, HWND hwndOwner, PFILEDLG pfild) {
  if (!pfild || !QApplication::instance()) return 0;
  pfild->lReturn = DID_CANCEL;
  pfild->lSRC = FDS_SUCCESSFUL;
  std::string dir, name;
  SplitOs2(pfild->szFullFile, dir, name);
  QString hostDir;
  if (!dir.empty()) {
    std::string host;
    if (os2layer::HostPathFromOs2(dir, os2layer::Lookup::Existing, host) != 0) {
      pfild->lSRC = FDS_ERR_INVALID_PATHFILE;
      return 0;
    }
    hostDir = QString::fromStdString(host);
  }
  // The dialog's own window: the hook procedure sees its messages first.
  HWND hwnd = WinCreateWindow(HWND_OBJECT, kFileDlgClass, pfild->pszTitle, 0, 0, 0, 0, 0, hwndOwner,
                              HWND_BOTTOM, pfild->usDlgId, nullptr, nullptr);
  if (!hwnd) return 0;
  if (pfild->pfnDlgProc) WinSubclassWindow(hwnd, pfild->pfnDlgProc);
  WinSetWindowPtr(hwnd, QWL_USER, pfild);

  QFileDialog dlg(WidgetOf(hwndOwner ? hwndOwner : hwndParent));
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setProperty("pmhwnd", static_cast<unsigned>(hwnd));
  bool save = pfild->fl & FDS_SAVEAS_DIALOG;
  dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Whether to replace an existing file is the program's question, as with
  // the system's own dialog: this one asks none.
  dlg.setOption(QFileDialog::DontConfirmOverwrite);
  dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (pfild->pszTitle) dlg.setWindowTitle(QString::fromUtf8(pfild->pszTitle));
  if (pfild->pszOKButton) dlg.setLabelText(QFileDialog::Accept, MnemonicText(pfild->pszOKButton));
  if (!hostDir.isEmpty()) dlg.setDirectory(hostDir);
  if (name.find_first_of("*?") != std::string::npos) {
    dlg.setNameFilter(QString::fromStdString(name));
  } else if (!name.empty()) {
    dlg.selectFile(QString::fromStdString(name));
  }
  WinSendMsg(hwnd, WM_INITDLG, nullptr, pfild);
  if (pfild->fl & FDS_CENTER) {
    QWidget* over = dlg.parentWidget();
    QRect area = over ? over->geometry() : QGuiApplication::primaryScreen()->availableGeometry();
    dlg.adjustSize();
    dlg.move(area.center() - QPoint(dlg.width() / 2, dlg.height() / 2));
  }
  bool ok = dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty();
  if (ok) {
    std::string os2;
    std::string host = dlg.selectedFiles().front().toStdString();
    if (os2layer::Os2PathFromHost(host, os2) != 0 || os2.size() >= sizeof pfild->szFullFile) {
      // A choice that has no OS/2 path (or too long a one) is refused.
      pfild->lSRC = FDS_ERR_INVALID_PATHFILE;
      ok = false;
    } else {
      std::memcpy(pfild->szFullFile, os2.c_str(), os2.size() + 1);
      pfild->lReturn = DID_OK;
    }
  }
  WinDestroyWindow(hwnd);
  return hwnd;
}

}  // extern "C"
