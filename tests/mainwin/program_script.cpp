#include "program_script.h"

#include "lang/lang_ids.h"
#include "mainwin/mainwin.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"

namespace {

constexpr ULONG TID_SCRIPT = 77;  // the script's own timers on the client
constexpr ULONG TID_BOXES = 78;
constexpr ULONG kClearingWait = 1071;
void (*scriptBody)() = nullptr;
PFNWP clientProc = nullptr;

MRESULT ScriptClient(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_TIMER && SHORT1FROMMP(mp1) == TID_SCRIPT) {
    WinStopTimer(hab, hwnd, TID_SCRIPT);
    scriptBody();
    WinPostMsg(hwndClient, WM_COMMAND, MPFROMSHORT(CMD_EXIT), 0);
    return 0;
  }
  if (msg == WM_TIMER && SHORT1FROMMP(mp1) == TID_BOXES) {
    if (MyMsgHwnd) {
      std::string text = DlgItemText(MyMsgHwnd, IDT_MSG_TEXT);
      if (text != GetMsgString(kClearingWait)) {
        ScriptBoxes().push_back(text);
        WinDismissDlg(MyMsgHwnd, MBID_OK);
      }
    }
    return 0;
  }
  return clientProc(hwnd, msg, mp1, mp2);
}

// Step 10 has the client, step 15 the whole program.
void ScriptStep(int number, PCSZ) {
  if (number == 10) clientProc = WinSubclassWindow(hwndClient, ScriptClient);
  if (number == 15) {
    WinStartTimer(hab, hwndClient, TID_SCRIPT, 400);
    WinStartTimer(hab, hwndClient, TID_BOXES, 50);
  }
}

}  // namespace

void InstallProgramScript(void (*script)()) {
  scriptBody = script;
  ScriptBoxes().clear();
  Startup.step = ScriptStep;
}

void RemoveProgramScript() { Startup.step = nullptr; }

std::vector<std::string>& ScriptBoxes() {
  static std::vector<std::string> boxes;
  return boxes;
}

bool ScriptPump(const std::function<bool()>& pred, ULONG limitMs) {
  ULONG start = WinGetCurrentTime(hab);
  QMSG q;
  while (!pred()) {
    if (WinGetCurrentTime(hab) - start > limitMs) return false;
    if (!WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) {
      DosSleep(1);
      continue;
    }
    WinDispatchMsg(hab, &q);
  }
  return true;
}

std::string DlgItemText(HWND dlg, ULONG id) {
  CHAR text[300] = "";
  WinQueryDlgItemText(dlg, id, sizeof text, text);
  return text;
}
