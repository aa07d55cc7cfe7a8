/*
 * Wraps a test's script for a whole-program run: StartScript gets RunThenExit as the script and
 * AnswerBoxes as the tick that dismisses boxes meanwhile. Their texts stay in ScriptBoxes after
 * the run, until the next InstallProgramScript clears them.
 */
#include "program_script.h"

#include "delvix_fixture.h"
#include "lang/lang_ids.h"
#include "mainwin/mainwin.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"

namespace {

constexpr ULONG kClearingWait = 1071;
void (*scriptBody)() = nullptr;

void RunThenExit() {
  scriptBody();
  // Posted, not sent, so the script has returned before the program handles the exit.
  WinPostMsg(hwndClient, WM_COMMAND, MPFROMSHORT(CMD_EXIT), 0);
}

// Boxes other than the clearing wait are answered OK and their texts kept.
void AnswerBoxes() {
  if (!MyMsgHwnd) return;
  std::string text = DlgItemText(MyMsgHwnd, IDT_MSG_TEXT);
  if (text != GetMsgString(kClearingWait)) {
    ScriptBoxes().push_back(text);
    WinDismissDlg(MyMsgHwnd, MBID_OK);
  }
}

}  // namespace

void InstallProgramScript(void (*script)()) {
  scriptBody = script;
  ScriptBoxes().clear();
  StartScript(RunThenExit, AnswerBoxes);
}

void RemoveProgramScript() { StopScript(); }

std::vector<std::string>& ScriptBoxes() {
  static std::vector<std::string> boxes;
  return boxes;
}

std::string DlgItemText(HWND dlg, ULONG id) {
  CHAR text[300] = "";
  WinQueryDlgItemText(dlg, id, sizeof text, text);
  return text;
}
