// The execute mode of the action dialog: preview, command windows and the
// batch file with its three states.
#include "actions/execute_mode.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "actions/actions.h"
#include "actions/batch_file.h"
#include "actions/launch.h"
#include "actions/shell.h"
#include "lang/layout/action_ids.h"
#include "search/zipcommand.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"

ULONG (*BrowseForCommandFile)(PCSZ initialPath, PSZ result) = nullptr;

namespace {

constexpr ULONG kRunBatchText = 1134;
constexpr ULONG kAddToBatchText = 1135;
constexpr ULONG kRunEachText = 1142;
constexpr ULONG kUnsafePathText = 3626;
constexpr ULONG kTooLongText = 3627;
constexpr ULONG kTemplateFullText = 3628;
// The template entry takes 260 characters; a translated command fills at
// most 261 characters of its 262-byte area.
constexpr ULONG kTemplateSize = 261;
constexpr ULONG kCommandSize = 262;
constexpr ULONG kPickedSize = 260;

enum BatchState { kNoBatch = 0, kWriting = 1, kReady = 2 };
BatchState state = kNoBatch;

HWND Item(HWND hwndDlg, ULONG id) { return WinWindowFromID(hwndDlg, id); }

bool BatchChecked(HWND hwndDlg) { return WinQueryButtonCheckstate(hwndDlg, IDC_EXE_BATCH) != 0; }

// The row's command; FALSE when it does not fit (then it is never run cut).
BOOL Command(HWND hwndDlg, PCSZ path, PCSZ extracted, PSZ out) {
  CHAR pattern[kTemplateSize] = "";
  WinQueryDlgItemText(hwndDlg, IDE_ACT_PATTERN, sizeof pattern, pattern);
  return Translate(path, extracted, pattern, out, kCommandSize, BatchChecked(hwndDlg));
}

// Buttons 55 and 56 offer something only when there is a command (or a
// batch file to run); 56 never while a batch file is written.
void EnableButtons(HWND hwndDlg) {
  CHAR pattern[kTemplateSize] = "";
  WinQueryDlgItemText(hwndDlg, IDE_ACT_PATTERN, sizeof pattern, pattern);
  const bool command = pattern[0] != '\0';
  WinEnableWindow(Item(hwndDlg, IDB_ACT_DO), command || state == kReady);
  WinEnableWindow(Item(hwndDlg, IDB_ACT_ALL),
                  command && state == kNoBatch && !BatchChecked(hwndDlg));
}

}  // namespace

void InitExecuteMode(HWND hwndDlg) {
  state = kNoBatch;
  WinSendDlgItemMsg(hwndDlg, IDE_ACT_PATTERN, EM_SETTEXTLIMIT, MPFROMSHORT(kTemplateSize - 1), 0);
  WinSendDlgItemMsg(hwndDlg, IDE_ACT_PREVIEW, EM_SETTEXTLIMIT, MPFROMSHORT(kCommandSize), 0);
  (void)WinCheckButton(hwndDlg, IDC_EXE_BATCH, 0);
  WinShowWindow(Item(hwndDlg, IDT_EXE_BATCHNOTE), FALSE);
  WinSetDlgItemText(hwndDlg, IDB_ACT_DO, GetMsgString(kRunEachText));
  WinEnableWindow(Item(hwndDlg, IDB_ACT_BROWSE), BrowseForCommandFile != nullptr);
  EnableButtons(hwndDlg);
}

BOOL RowTakesTemplate(HWND hwndDlg, PCSZ pszPath, PCSZ pszExtracted) {
  for (PCSZ text : {pszPath, pszExtracted})
    if (text && std::strpbrk(text, "\"\r\n")) {
      ActionBoxWithPath(hwndDlg, kUnsafePathText, pszPath);
      return FALSE;
    }
  return TRUE;
}

void ShowExecuteRow(HWND hwndDlg, PCSZ pszPath, PCSZ pszExtracted) {
  std::string shown = pszPath;
  if (pszExtracted && pszExtracted[0]) shown += std::string(" (") + pszExtracted + ")";
  WinSetDlgItemText(hwndDlg, IDE_ACT_PATH, shown.c_str());
  UpdateCommandPreview(hwndDlg, pszPath, pszExtracted);
}

void UpdateCommandPreview(HWND hwndDlg, PCSZ pszPath, PCSZ pszExtracted) {
  CHAR command[kCommandSize] = "";
  // A command too long shows as nothing: the row is refused when it is run.
  Command(hwndDlg, pszPath, pszExtracted, command);
  WinSetDlgItemText(hwndDlg, IDE_ACT_PREVIEW, command);
  EnableButtons(hwndDlg);
}

void BatchSwitched(HWND hwndDlg, PCSZ pszPath, PCSZ pszExtracted) {
  if (state != kNoBatch) return;
  const bool batch = BatchChecked(hwndDlg);
  WinSetDlgItemText(hwndDlg, IDB_ACT_DO, GetMsgString(batch ? kAddToBatchText : kRunEachText));
  WinShowWindow(Item(hwndDlg, IDT_EXE_BATCHNOTE), batch);
  // "%;" means a new line in a batch file, ";" otherwise.
  UpdateCommandPreview(hwndDlg, pszPath, pszExtracted);
}

BOOL BatchWalk() { return state == kWriting; }

ExecuteStep ExecuteCurrentRow(HWND hwndDlg, PCSZ pszPath, PCSZ pszExtracted) {
  const USHORT close = WinQueryButtonCheckstate(hwndDlg, IDC_EXE_CLOSE) ? 1 : 0;
  if (state == kReady) {
    state = kNoBatch;
    ExecuteBatchFile(close);
    return ExecuteStep::Finished;
  }
  CHAR command[kCommandSize] = "";
  if (!Command(hwndDlg, pszPath, pszExtracted, command)) {
    ActionBoxWithPath(hwndDlg, kTooLongText, pszPath);
    return ExecuteStep::Stay;
  }
  if (!command[0]) return ExecuteStep::Stay;
  if (!BatchChecked(hwndDlg))
    return ExecuteShell(command, close) == 0 ? ExecuteStep::Next : ExecuteStep::Stay;
  if (state == kNoBatch) {
    if (!CreateBatchFile(hwndDlg)) return ExecuteStep::Stay;
    state = kWriting;
    WinEnableWindow(Item(hwndDlg, IDC_EXE_BATCH), FALSE);
    EnableButtons(hwndDlg);
  }
  if (!WriteLineBatchFile(hwndDlg, command)) {
    // The file is given up; the walk may start a new one from this row.
    state = kNoBatch;
    WinEnableWindow(Item(hwndDlg, IDC_EXE_BATCH), TRUE);
    EnableButtons(hwndDlg);
    return ExecuteStep::Stay;
  }
  return ExecuteStep::Next;
}

BOOL ExecuteWalkEnded(HWND hwndDlg) {
  if (state != kWriting) return FALSE;
  if (!CloseBatchFile(hwndDlg)) {
    state = kNoBatch;
    return FALSE;
  }
  state = kReady;
  WinSetDlgItemText(hwndDlg, IDB_ACT_DO, GetMsgString(kRunBatchText));
  // What runs now: the batch file, quoted as it goes to the command window.
  WinSetDlgItemText(hwndDlg, IDE_ACT_PATH, BatchFileName());
  WinSetDlgItemText(hwndDlg, IDE_ACT_PREVIEW, CmdQuote(BatchFileName()).c_str());
  for (ULONG id : {IDB_ACT_ALL, IDB_ACT_SKIP, IDB_ACT_BROWSE, IDE_ACT_PATTERN})
    WinEnableWindow(Item(hwndDlg, id), FALSE);
  WinEnableWindow(Item(hwndDlg, IDB_ACT_DO), TRUE);
  WinSetFocus(HWND_DESKTOP, Item(hwndDlg, IDB_ACT_DO));
  return TRUE;
}

void EndExecuteMode() {
  AbandonBatchFile();
  state = kNoBatch;
}

void AddFileToTemplate(HWND hwndDlg, PCSZ pszPath) {
  if (!BrowseForCommandFile || state == kReady) return;
  std::string folder(pszPath, static_cast<size_t>(GetFilename(pszPath) - pszPath));
  if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();  // a root keeps its backslash
  CHAR picked[kPickedSize] = "";
  if (BrowseForCommandFile(folder.c_str(), picked) && picked[0]) {
    CHAR pattern[kTemplateSize] = "";
    WinQueryDlgItemText(hwndDlg, IDE_ACT_PATTERN, sizeof pattern, pattern);
    // The name arrives as it is: each "%" in it is doubled, so that it is
    // never read as a template code.
    std::string joined = pattern;
    for (PCSZ p = picked; *p; ++p) joined += *p == '%' ? std::string("%%") : std::string(1, *p);
    // A template cut by the entry's limit would run another command: a name
    // that does not fit is not added.
    if (joined.size() > kTemplateSize - 1)
      ActionBoxWithPath(hwndDlg, kTemplateFullText, picked);
    else
      WinSetDlgItemText(hwndDlg, IDE_ACT_PATTERN, joined.c_str());
  }
  WinSetFocus(HWND_DESKTOP, Item(hwndDlg, IDE_ACT_PATTERN));
}
