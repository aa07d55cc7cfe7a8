// The action dialog: the walk over the chosen rows and what each mode does
// with the current row. The rows are a snapshot taken when the dialog
// opens; each is found again by its row text before it is acted on, so a
// hit stored meanwhile (which shifts the display order) is never taken for
// one of them.
#include "actions/action_dialog.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "actions/action_pictures.h"
#include "actions/action_texts.h"
#include "actions/actions.h"
#include "actions/archive_members.h"
#include "actions/copy_engine.h"
#include "actions/execute_mode.h"
#include "actions/path_scroll.h"
#include "actions/rename_masks.h"
#include "lang/lang_ids.h"
#include "lang/layout/action_ids.h"
#include "lang/layout/search_ids.h"
#include "results/results.h"
#include "search/eatest.h"
#include "search/messages.h"
#include "search/search_state.h"
#include "settings/help.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/settings_store.h"

ULONG (*BrowseForDirectory)(PCSZ initialPath, PSZ result) = nullptr;

namespace {

constexpr ULONG kPathFieldSize = 262;
constexpr ULONG kPatternFieldSize = 260;
constexpr LONG kApplyToAll = 128;
constexpr LONG kBelowCentre = 20;

struct WalkRow {
  std::string text;  // the row text as the list held it when the dialog opened
  LONG hint;         // its display index then, kept up to date on removals
};

// The state of the one open action dialog.
struct Walk {
  HWND hwnd = 0;
  CHAR mode = 0;
  int allRows = 0;
  std::vector<WalkRow> rows;
  size_t current = 0;
  LONG displayIndex = -1;
  CHAR path[CCHMAXPATH] = "";
  CHAR extracted[CCHMAXPATH] = "";
  bool member = false;
  LONG answer = 0;  // the last overwrite answer that carried "apply to all"
  bool doAll = false;
  bool copying = false;
  bool closing = false;
  TID copyThread = 0;
  volatile LONG cancel = 0;
  CHAR target[CCHMAXPATH] = "";
  CHAR source[CCHMAXPATH] = "";
  PFNWP oldMaskProc = nullptr;
  LONG maskFixed = 0;
  bool modeless = false;  // opened from the main menu, owned by the frame
};
Walk W;

HWND Item(ULONG id) { return WinWindowFromID(W.hwnd, id); }

void Box(PCSZ text, ULONG style) {
  ActionMessageBox(HWND_DESKTOP, W.hwnd, text, kProgramTitle, 0, style);
}

void BoxWithPath(ULONG textId, PCSZ path) { ActionBoxWithPath(W.hwnd, textId, path); }

// The row's current display index, or -1 when it has left the list.
LONG FindRow(const WalkRow& row) {
  CHAR text[kRowTextSize];
  if (QueryRowText(hwndDlg, row.hint, text, sizeof text) && row.text == text) return row.hint;
  HWND list = BankList(hwndDlg, Bank, kBankVisible);
  LONG count = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0));
  for (LONG i = 0; i < count; ++i)
    if (QueryRowText(hwndDlg, i, text, sizeof text) && row.text == text) return i;
  return -1;
}

// The path field of a row text; false when the row text or the path may
// have been cut, since a cut path names another file.
bool WholePath(const std::string& rowText) {
  if (rowText.size() >= kRowTextSize - 1) return false;
  std::vector<CHAR> work(rowText.begin(), rowText.end());
  work.push_back('\0');
  PSZ fields[7];
  int count = SplitRowFields(work.data(), fields);
  return count >= 6 && std::strlen(fields[5]) < CCHMAXPATH - 1;
}

void ShowRemaining() {
  CHAR label[32];
  CHAR first[8] = "";
  GetString(STR_ACT_ALL, sizeof first, first);
  std::snprintf(label, sizeof label, "%c ~x %i", first[0] ? first[0] : '*',
                static_cast<int>(W.rows.size() - W.current));
  WinSetWindowText(Item(IDB_ACT_ALL), label);
}

void EnableActions(BOOL enable) {
  for (ULONG id : {IDB_ACT_DO, IDB_ACT_ALL, IDB_ACT_SKIP}) WinEnableWindow(Item(id), enable);
}

size_t DirectoryLength(PCSZ path) { return static_cast<size_t>(GetFilename(path) - path); }

// The entry fields hold text of the platform's code page (UTF-8), where a
// lone 254 is no character: the fixed columns are shown as "#" and become
// 254 again when a mask is read.
constexpr CHAR kMaskFixedShown = '#';

void ReadMask(ULONG id, PSZ mask, ULONG cbMask) {
  WinQueryDlgItemText(W.hwnd, id, static_cast<LONG>(cbMask), mask);
  for (LONG i = 0; i < W.maskFixed && mask[i]; ++i) mask[i] = kMaskFixed;
}

void ResetMasks() {
  CHAR mask[kMaskLength + 1];
  LONG fixed = static_cast<LONG>(DirectoryLength(W.path));
  FillMask(mask, sizeof mask, static_cast<ULONG>(fixed));
  for (LONG i = 0; i < fixed && mask[i]; ++i) mask[i] = kMaskFixedShown;
  W.maskFixed = fixed;
  for (ULONG id : {IDE_ACT_REMOVEMASK, IDE_ACT_INSERTMASK}) {
    WinSetDlgItemText(W.hwnd, id, mask);
    WinSendMsg(Item(id), UM_MASKSTART, MPFROMLONG(fixed), 0);
  }
}

// The preview of the new name: the wildcard pattern, then the masks.
void RecomputePreview() {
  CHAR pattern[kPatternFieldSize] = "";
  WinQueryDlgItemText(W.hwnd, IDE_ACT_PATTERN, sizeof pattern, pattern);
  const size_t dirLength = DirectoryLength(W.path);
  if (std::strlen(pattern) <= dirLength) {
    // The directory part is fixed: a shorter pattern starts over.
    std::string dir(W.path, dirLength);
    if (std::strncmp(pattern, W.path, dirLength) != 0 || std::strlen(pattern) < dirLength) {
      WinSetDlgItemText(W.hwnd, IDE_ACT_PATTERN, dir.c_str());
      ResetMasks();
    }
    WinSetDlgItemText(W.hwnd, IDE_ACT_PREVIEW, dir.c_str());
    WinEnableWindow(Item(IDB_ACT_DO), FALSE);
    WinEnableWindow(Item(IDB_ACT_ALL), FALSE);
    return;
  }
  std::string dir(W.path, dirLength);
  CHAR preview[CCHMAXPATH] = "";
  BOOL fits = DoWildCards(preview, sizeof preview, dir.c_str(), GetFilename(W.path), pattern);
  CHAR mask[kMaskLength + 1] = "";
  ReadMask(IDE_ACT_REMOVEMASK, mask, sizeof mask);
  DoRemoveColumns(preview, mask);
  ReadMask(IDE_ACT_INSERTMASK, mask, sizeof mask);
  fits = fits && DoInsertColumns(preview, sizeof preview, mask);
  WinSetDlgItemText(W.hwnd, IDE_ACT_PREVIEW, fits ? preview : "");
  WinEnableWindow(Item(IDB_ACT_DO), fits);
  WinEnableWindow(Item(IDB_ACT_ALL), fits);
}

// A modal dialog's WinProcessDlg returns; the modeless one is destroyed by
// a message to itself, once the call that ended it has returned.
void EndDialog(ULONG result) {
  if (W.mode == 'X') EndExecuteMode();
  WinDismissDlg(W.hwnd, result);
  if (W.modeless) WinPostMsg(W.hwnd, UM_ENDMODELESS, 0, 0);
}

void Finish(ULONG result) {
  if (W.copying) {
    // The copy ends first, so that it leaves nothing behind; its answer
    // closes the dialog.
    W.cancel = 1;
    W.closing = true;
    return;
  }
  EndDialog(result);
}

// Shows the current row; skips rows that left the list or that cannot be
// acted on. FALSE when no row remains (the dialog is then ending).
bool LoadRow() {
  for (; W.current < W.rows.size(); ++W.current) {
    ShowRemaining();
    WalkRow& row = W.rows[W.current];
    W.displayIndex = FindRow(row);
    if (W.displayIndex < 0) continue;
    if (!WholePath(row.text)) {
      BoxWithPath(kMsgPathTooLong, row.text.c_str());
      continue;
    }
    if (GetRecordPathInfo(W.path, W.extracted, W.displayIndex) != 0) continue;
    W.member = W.extracted[0] != '\0';
    if (W.member && !ArchiveMemberMode(W.mode)) {
      BoxWithPath(kMsgMemberNotHere, W.path);
      continue;
    }
    WinSetDlgItemText(W.hwnd, IDE_ACT_PATH, W.path);
    if (W.mode == 'C') {
      HFILE none = 0;
      ULONG rc = 0;
      BOOL eas = IsEAPresent(&none, &rc, 0, W.member ? W.extracted : W.path) != 0;
      WinShowWindow(Item(IDS_ACT_EABAR), eas);
      WinShowWindow(Item(IDT_ACT_EALABEL), eas);
    }
    if (W.mode == 'R') {
      // The pattern keeps what the user typed after the directory part.
      CHAR pattern[kPatternFieldSize] = "";
      WinQueryDlgItemText(W.hwnd, IDE_ACT_PATTERN, sizeof pattern, pattern);
      PCSZ tail = W.current > 0 ? GetFilename(pattern) : "";
      std::string fresh = std::string(W.path, DirectoryLength(W.path)) + tail;
      WinSetDlgItemText(W.hwnd, IDE_ACT_PATTERN, fresh.c_str());
      ResetMasks();
      RecomputePreview();
    }
    if (W.mode == 'X') {
      if (!RowTakesTemplate(W.hwnd, W.path, W.extracted)) continue;
      ShowExecuteRow(W.hwnd, W.path, W.extracted);
    }
    SetHScrollParameters(W.hwnd, W.mode);
    return true;
  }
  ShowRemaining();
  // A batch file written over the rows waits for the user to run it.
  if (W.mode == 'X' && ExecuteWalkEnded(W.hwnd)) return false;
  EndDialog(1);
  return false;
}

// The current row has left the file system: it leaves the list too.
void RemoveCurrentRow() {
  LONG removed = W.displayIndex;
  USHORT count = DeleteResultItem(removed);
  for (size_t i = W.current + 1; i < W.rows.size(); ++i)
    if (W.rows[i].hint > removed) --W.rows[i].hint;
  CHAR text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(count));
  WinSetDlgItemText(hwndDlg, IDT_COUNT, text);
}

void Advance() {
  ++W.current;
  LoadRow();
}

LONG AskOverwrite(ULONG templateId) {
  ULONG r = WinDlgBox(HWND_DESKTOP, W.hwnd, DlgBoxProc, langhmod, templateId,
                      static_cast<PVOID>(W.target));
  return r == DID_ERROR ? -1 : static_cast<LONG>(r);
}

void StartCopy(ULONG replace) {
  W.cancel = 0;
  W.copying = true;
  if (!CopyFile(W.source, W.target, replace, lfsupport, W.doAll ? 1 : 0, 0, W.hwnd, &W.copyThread,
                &W.cancel)) {
    W.copying = false;
    EnableActions(TRUE);
    BoxWithPath(kMsgPathTooLong, W.target);
  }
}

// The target for the current row in the destination; FALSE after telling
// the user why there is none.
BOOL PrepareTarget() {
  CHAR dest[kPathFieldSize] = "";
  WinQueryDlgItemText(W.hwnd, IDE_ACT_DEST, sizeof dest, dest);
  if (!dest[0]) {
    Box(GetMsgString(kMsgNoDestination), MB_OK | MB_WARNING);
    return FALSE;
  }
  CHAR dir[CCHMAXPATH];
  if (std::strlen(dest) >= sizeof dir) {
    BoxWithPath(kMsgPathTooLong, dest);
    return FALSE;
  }
  std::strcpy(dir, dest);
  if (!IsDir(dir)) return FALSE;
  WinSetDlgItemText(W.hwnd, IDE_ACT_DEST, dir);
  std::snprintf(OutputDir, sizeof OutputDir, "%s", dir);
  const size_t length = std::strlen(dir);
  int n = std::snprintf(W.target, sizeof W.target, "%s%s%s", dir,
                        length && dir[length - 1] == '\\' ? "" : "\\", GetFilename(W.path));
  if (n < 0 || static_cast<size_t>(n) >= sizeof W.target) {
    BoxWithPath(kMsgPathTooLong, W.path);
    return FALSE;
  }
  std::snprintf(W.source, sizeof W.source, "%s", W.member ? W.extracted : W.path);
  if (SameFile(W.source, W.target)) {
    Box(GetMsgString(kMsgSameAsSource), MB_OK | MB_WARNING);
    return FALSE;
  }
  return TRUE;
}

// Execute mode: the row's command runs or joins the batch file; a batch
// file goes on through the rows by itself, as "all" does.
void ActOnExecuteRow(bool doAll) {
  switch (ExecuteCurrentRow(W.hwnd, W.path, W.extracted)) {
    case ExecuteStep::Finished:
      EndDialog(1);
      return;
    case ExecuteStep::Stay:
      return;
    case ExecuteStep::Next:
      ++W.current;
      if (LoadRow() && (doAll || BatchWalk()))
        WinPostMsg(W.hwnd, WM_COMMAND, MPFROMSHORT(kCmdDoAll), 0);
      return;
  }
}

void ActOnRow(bool doAll) {
  if (W.mode == 'X') return ActOnExecuteRow(doAll);
  if (W.current >= W.rows.size() || W.copying) return;
  W.doAll = doAll;
  switch (W.mode) {
    case 'C':
      if (!PrepareTarget()) return;
      StartCopy(WinQueryButtonCheckstate(W.hwnd, IDC_ACT_REPLACE) ? kReplaceWritable
                                                                  : kReplaceNone);
      return;
    case 'M': {
      if (!PrepareTarget()) return;
      APIRET rc;
      if (FileExists(W.target)) {
        LONG answer = (W.answer & kApplyToAll) ? W.answer : AskOverwrite(DLG_OVERWRITE);
        if (answer < 0) return Finish(4);
        if (answer & kApplyToAll) W.answer = answer;
        if ((answer & ~kApplyToAll) == 0) {
          Advance();
          if (doAll && W.current < W.rows.size())
            WinPostMsg(W.hwnd, WM_COMMAND, MPFROMSHORT(kCmdDoAll), 0);
          return;
        }
        rc = W.member ? MoveArchieveFileReplacing(W.path, W.extracted, W.target, W.hwnd)
                      : MoveFileReplacing(W.path, W.target, doAll, W.hwnd);
      } else {
        rc = W.member ? MoveArchieveFile(W.path, W.extracted, W.target, lfsupport, W.hwnd)
                      : MoveFile(W.path, W.target, 0, doAll, W.hwnd);
      }
      if (W.member && rc == NO_ERROR && doAll)
        WinPostMsg(W.hwnd, WM_COMMAND, MPFROMSHORT(kCmdDoAll), 0);
      if (rc == NO_ERROR) RemoveCurrentRow();
      Advance();
      return;
    }
    case 'R': {
      // The preview as the fields stand now, not as the last key left it.
      RecomputePreview();
      if (!WinIsWindowEnabled(Item(IDB_ACT_DO))) return;
      CHAR preview[CCHMAXPATH] = "";
      WinQueryDlgItemText(W.hwnd, IDE_ACT_PREVIEW, sizeof preview, preview);
      if (!preview[0]) return;
      if (RenameFile(W.path, preview, doAll, W.hwnd) == NO_ERROR) RemoveCurrentRow();
      Advance();
      return;
    }
    case 'D':
    case 'd':
      // A member goes only when zip says it went.
      if (W.member ? DeleteFromArchieve(W.path, W.extracted) != 0
                   : DeleteFile(W.path, W.mode == 'd') == NO_ERROR)
        RemoveCurrentRow();
      ++W.current;
      if (LoadRow() && doAll) WinPostMsg(W.hwnd, WM_COMMAND, MPFROMSHORT(kCmdDoAll), 0);
      return;
    default:
      return;
  }
}

void CopyAnswered(ULONG msg) {
  W.copying = false;
  EnableActions(TRUE);
  if (W.closing) {
    EndDialog(4);
    return;
  }
  switch (msg) {
    case UM_COPYDONE:
      Advance();
      break;
    case UM_COPYRETRY:
      WinPostMsg(W.hwnd, WM_COMMAND, MPFROMSHORT(IDB_ACT_DO), 0);
      break;
    case UM_COPYEXISTS: {
      LONG answer = (W.answer & kApplyToAll) ? W.answer : AskOverwrite(DLG_OVERWRITE);
      if (answer < 0) return Finish(4);
      if (answer & kApplyToAll) W.answer = answer;
      if (answer & 1)
        StartCopy(kReplaceWritable);
      else
        WinPostMsg(W.hwnd, UM_COPYDONE, 0, 0);
      break;
    }
    case UM_COPYREADONLY: {
      // A read-only target is asked about every time.
      LONG answer = AskOverwrite(DLG_OVERWRITE_RO);
      if (answer < 0) return Finish(4);
      if (answer & 1)
        StartCopy(kReplaceAny);
      else
        WinPostMsg(W.hwnd, UM_COPYDONE, 0, 0);
      break;
    }
    default:
      break;
  }
}

void CopyError(ULONG result, PCSZ shownPath) {
  CHAR error[kMsgStringSize] = "";
  ErrorCodeAsText(error, result >> 16);
  CHAR step[kMsgStringSize] = "";
  GetString(kMsgCopyStepFirst + (result & 0xFFFF), sizeof step, step);
  CHAR text[3 * kMsgStringSize + CCHMAXPATH];
  std::snprintf(text, sizeof text, "%s%s\n%s -\n'%s'", GetMsgString(kMsgOperationError), error,
                step, shownPath ? shownPath : "");
  flTryAgain = 0;
  ULONG answer = ActionMessageBox(HWND_DESKTOP, W.hwnd, text, kProgramTitle, 0,
                                  MB_ABORTRETRYIGNORE | MB_ERROR);
  if (answer == MBID_ABORT) {
    W.cancel = 1;
    W.closing = true;
  } else if (answer == MBID_RETRY) {
    flTryAgain = 1;
  }
  DosPostEventSem(TrigErr);
}

// Execute mode: the template and the batch check box change the command.
void ExecuteControl(USHORT id, USHORT code) {
  if (id == IDE_ACT_PATTERN && code == EN_CHANGE) UpdateCommandPreview(W.hwnd, W.path, W.extracted);
  if (id == IDC_EXE_BATCH && code == BN_CLICKED) BatchSwitched(W.hwnd, W.path, W.extracted);
}

void CentreOverFrame(HWND hwnd, LONG below) {
  SWP frame{}, dialog{};
  if (!hwndFrame || !WinQueryWindowPos(hwndFrame, &frame)) return;
  WinQueryWindowPos(hwnd, &dialog);
  WinSetWindowPos(hwnd, 0, frame.x + (frame.cx - dialog.cx) / 2,
                  frame.y + (frame.cy - dialog.cy) / 2 - below, 0, 0, SWP_MOVE);
}

ULONG TitleFor(CHAR mode, int allRows) {
  switch (mode) {
    case 'C':
      return allRows ? 1047 : 1077;
    case 'M':
      return allRows ? 1048 : 1078;
    case 'R':
      return 1105;
    case 'X':
      return 1050;
    case 'D':
      return allRows ? 1066 : 1065;
    default:
      return allRows ? 1046 : 1076;
  }
}

// The destination picked in the directory browser, opened where the field
// points; a cancelled browser leaves the field as it was.
void BrowseDestination() {
  if (!BrowseForDirectory) return;
  CHAR current[kPathFieldSize + 1] = "", chosen[kBrowseResultSize] = "";
  WinQueryDlgItemText(W.hwnd, IDE_ACT_DEST, sizeof current, current);
  if (BrowseForDirectory(current, chosen) && chosen[0]) {
    WinSetDlgItemText(W.hwnd, IDE_ACT_DEST, chosen);
    SetHScrollParameters(W.hwnd, W.mode);
  }
  WinSetFocus(HWND_DESKTOP, Item(IDE_ACT_DEST));
}

void InitDialog(HWND hwnd, const ActionRequest* request) {
  W.hwnd = hwnd;
  W.mode = request->mode;
  W.allRows = request->allRows;
  W.current = 0;
  W.answer = 0;
  W.copying = false;
  W.closing = false;
  W.cancel = 0;
  CentreOverFrame(hwnd, 0);
  WinSetWindowText(hwnd, GetMsgString(TitleFor(W.mode, W.allRows)));
  ShowActionPictures(hwnd, W.mode);
  for (ULONG id : {IDE_ACT_PATH, IDE_ACT_DEST, IDE_ACT_PREVIEW})
    WinSendDlgItemMsg(hwnd, id, EM_SETTEXTLIMIT, MPFROMSHORT(kPathFieldSize), 0);
  WinSendDlgItemMsg(hwnd, IDE_ACT_PATTERN, EM_SETTEXTLIMIT, MPFROMSHORT(kPatternFieldSize), 0);
  for (ULONG id : {IDE_ACT_REMOVEMASK, IDE_ACT_INSERTMASK})
    WinSendDlgItemMsg(hwnd, id, EM_SETTEXTLIMIT, MPFROMSHORT(kMaskLength), 0);
  WinSetDlgItemText(hwnd, IDE_ACT_DEST, OutputDir);
  // Without a browser in the program the button offers nothing.
  WinEnableWindow(Item(IDB_ACT_BROWSE), BrowseForDirectory != nullptr);
  (void)WinCheckButton(hwnd, IDC_ACT_KEEPDATE, keepdateflg ? 1 : 0);
  if (W.mode == 'M') {
    WinEnableWindow(Item(IDC_ACT_KEEPDATE), FALSE);
    WinEnableWindow(Item(IDC_ACT_REPLACE), FALSE);
  }
  if (W.mode == 'R') {
    // The masks work column by column: in a fixed-pitch font every column
    // of a mask stands under the character of the name it acts on.
    static const CHAR kColumnFont[] = "9.System VIO";
    for (ULONG id :
         {IDE_ACT_PATH, IDE_ACT_PATTERN, IDE_ACT_REMOVEMASK, IDE_ACT_INSERTMASK, IDE_ACT_PREVIEW})
      WinSetPresParam(Item(id), PP_FONTNAMESIZE, sizeof kColumnFont,
                      const_cast<CHAR*>(kColumnFont));
    HWND removeMask = Item(IDE_ACT_REMOVEMASK), insertMask = Item(IDE_ACT_INSERTMASK);
    W.oldMaskProc = WinSubclassWindow(removeMask, MinMaskProc);
    WinSubclassWindow(insertMask, MaxMaskProc);
  }
  if (W.mode == 'X') InitExecuteMode(hwnd);
  if (!LoadRow()) return;
  HWND first = Item(W.mode == 'R' || W.mode == 'X' ? IDE_ACT_PATTERN : IDE_ACT_DEST);
  // The delete dialog has no field to type in: its first button takes it.
  WinSetFocus(HWND_DESKTOP, first ? first : Item(IDB_ACT_DO));
}

// Overwrites the character under the cursor (the masks are column-based,
// so a key never shifts the columns after it) and moves on by one.
void TypeOverMask(HWND hwnd, CHAR c) {
  CHAR text[kMaskLength + 1] = "";
  WinQueryWindowText(hwnd, sizeof text, text);
  MRESULT sel = W.oldMaskProc(hwnd, EM_QUERYSEL, 0, 0);
  LONG at = SHORT1FROMMR(sel);
  LONG length = static_cast<LONG>(std::strlen(text));
  if (at < W.maskFixed || at >= static_cast<LONG>(kMaskLength)) return;
  if (at >= length) {
    while (length < at) text[length++] = ' ';
    text[length++] = c;
    text[length] = '\0';
  } else {
    text[at] = c;
  }
  WinSetWindowText(hwnd, text);
  W.oldMaskProc(hwnd, EM_SETSEL, MPFROM2SHORT(at + 1, at + 1), 0);
}

MRESULT MaskProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, bool removeMask) {
  if (!W.oldMaskProc) return 0;
  if (msg == UM_MASKSTART) {
    W.maskFixed = LONGFROMMP(mp1);
    W.oldMaskProc(hwnd, EM_SETSEL, MPFROM2SHORT(W.maskFixed, W.maskFixed), 0);
    W.oldMaskProc(hwnd, EM_SETFIRSTCHAR, MPFROMSHORT(0), 0);
    return 0;
  }
  if (msg == WM_CHAR) {
    USHORT flags = SHORT1FROMMP(mp1);
    USHORT ch = SHORT1FROMMP(mp2);
    USHORT vkey = SHORT2FROMMP(mp2);
    if (flags & KC_KEYUP) return W.oldMaskProc(hwnd, msg, mp1, mp2);
    LONG at = SHORT1FROMMR(W.oldMaskProc(hwnd, EM_QUERYSEL, 0, 0));
    if (flags & KC_VIRTUALKEY) {
      switch (vkey) {
        case VK_SHIFT:
        case VK_ALT:
          return MRFROMLONG(TRUE);
        case VK_BACKSPACE:
        case VK_LEFT:
          if (at <= W.maskFixed) return MRFROMLONG(TRUE);
          break;
        case VK_HOME:
          W.oldMaskProc(hwnd, EM_SETSEL, MPFROM2SHORT(W.maskFixed, W.maskFixed), 0);
          return MRFROMLONG(TRUE);
        default:
          break;
      }
    }
    if ((flags & KC_CHAR) && !(flags & (KC_CTRL | KC_ALT)) && ch >= ' ' && ch < 0x100) {
      CHAR c = static_cast<CHAR>(ch);
      if (removeMask && c != ' ') c = '-';
      TypeOverMask(hwnd, c);
      return MRFROMLONG(TRUE);
    }
  }
  return W.oldMaskProc(hwnd, msg, mp1, mp2);
}

}  // namespace

MRESULT MinMaskProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  try {
    return MaskProc(hwnd, msg, mp1, mp2, true);
  } catch (...) {
    return 0;
  }
}

MRESULT MaxMaskProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  try {
    return MaskProc(hwnd, msg, mp1, mp2, false);
  } catch (...) {
    return 0;
  }
}

MRESULT DlgBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  try {
    switch (msg) {
      case WM_INITDLG:
        CentreOverFrame(hwnd, kBelowCentre);
        WinSetDlgItemText(hwnd, IDT_OVW_PATH, static_cast<PCSZ>(PVOIDFROMMP(mp2)));
        WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
        return 0;
      case WM_HELP:
        ShowHelp(HM_HELP_INDEX, 0, 0);
        return 0;
      case WM_COMMAND: {
        LONG all = WinQueryButtonCheckstate(hwnd, IDC_OVW_APPLYALL) ? kApplyToAll : 0;
        switch (SHORT1FROMMP(mp1)) {
          case IDB_OVW_SKIP:
            WinDismissDlg(hwnd, static_cast<ULONG>(all));
            return 0;
          case IDB_OVW_OVERWRITE:
            WinDismissDlg(hwnd, static_cast<ULONG>(1 + all));
            return 0;
          default:
            WinDismissDlg(hwnd, static_cast<ULONG>(-1));
            return 0;
        }
      }
      default:
        break;
    }
  } catch (...) {
    return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

MRESULT ActionDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  try {
    switch (msg) {
      case WM_INITDLG:
        InitDialog(hwnd, static_cast<const ActionRequest*>(PVOIDFROMMP(mp2)));
        return MRFROMLONG(TRUE);
      case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
          case IDB_ACT_DO:
          case IDB_ACT_ALL:
          case IDB_ACT_SKIP:
          case DID_OK:
            // Each row is acted on as it reads from its start.
            ResetHScroll(hwnd);
            break;
          default:
            break;
        }
        switch (SHORT1FROMMP(mp1)) {
          case IDB_ACT_DO:
          case DID_OK:
            ActOnRow(false);
            return 0;
          case IDB_ACT_ALL:
            ActOnRow(true);
            return 0;
          case IDB_ACT_SKIP:
            if (!W.copying) Advance();
            return 0;
          case IDB_ACT_BROWSE:
            if (W.mode == 'X')
              AddFileToTemplate(hwnd, W.path);
            else if (!W.copying)
              BrowseDestination();
            return 0;
          case DID_CANCEL:
            Finish(4);
            return 0;
          default:
            return 0;
        }
      case WM_HSCROLL:
        PathScrollMsg(hwnd, mp1, mp2);
        return 0;
      case WM_HELP:
        ShowHelp(HM_DISPLAY_HELP, MPFROMSHORT(ActionHelpPanel(W.mode)), MPFROMSHORT(HM_RESOURCEID));
        return 0;
      case WM_CONTROL:
        // Tabbing into a mask selects all of it: typing starts after the
        // fixed columns instead, with the mask shown from its start.
        if (W.mode == 'R' && SHORT2FROMMP(mp1) == EN_SETFOCUS &&
            (SHORT1FROMMP(mp1) == IDE_ACT_REMOVEMASK || SHORT1FROMMP(mp1) == IDE_ACT_INSERTMASK))
          WinPostMsg(Item(SHORT1FROMMP(mp1)), UM_MASKSTART, MPFROMLONG(W.maskFixed), 0);
        // A destination typed or pasted may be the longest text now.
        if (SHORT1FROMMP(mp1) == IDE_ACT_DEST && SHORT2FROMMP(mp1) == EN_KILLFOCUS)
          SetHScrollParameters(hwnd, W.mode);
        if (SHORT1FROMMP(mp1) == IDC_ACT_KEEPDATE && SHORT2FROMMP(mp1) == BN_CLICKED)
          keepdateflg = WinQueryButtonCheckstate(hwnd, IDC_ACT_KEEPDATE) ? 1 : 0;
        if (W.mode == 'R' && SHORT2FROMMP(mp1) == EN_CHANGE &&
            (SHORT1FROMMP(mp1) == IDE_ACT_PATTERN || SHORT1FROMMP(mp1) == IDE_ACT_REMOVEMASK ||
             SHORT1FROMMP(mp1) == IDE_ACT_INSERTMASK))
          RecomputePreview();
        if (W.mode == 'X') ExecuteControl(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
        return 0;
      case UM_ENDMODELESS:
        WinDestroyWindow(hwnd);
        return 0;
      case WM_DESTROY:
        // The modeless dialog also goes with its owner, the main frame.
        if (W.modeless) {
          if (W.mode == 'X') EndExecuteMode();
          W.hwnd = 0;
        }
        break;
      case UM_COPYDONE:
      case UM_COPYRETRY:
      case UM_COPYEXISTS:
      case UM_COPYREADONLY:
        CopyAnswered(msg);
        return 0;
      case UM_WARNINGTEXT:
        CopyError(LONGFROMMP(mp1), static_cast<PCSZ>(PVOIDFROMMP(mp2)));
        return 0;
      case UM_KILLCOPY:
        Finish(4);
        return 0;
      case WM_CLOSE:
        Finish(4);
        return 0;
      default:
        break;
    }
  } catch (...) {
    return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

namespace {

// One action dialog at a time: while the modeless one is up, a second
// request brings it to the front instead.
bool DialogAlreadyUp() {
  if (!W.hwnd) return false;
  WinSetWindowPos(W.hwnd, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE);
  return true;
}

// The rows the walk will visit, as the list holds them now.
void TakeRows(HWND hwndSearchDialog, int allRows) {
  HWND list = BankList(hwndSearchDialog, Bank, kBankVisible);
  CHAR text[kRowTextSize];
  if (allRows) {
    LONG count = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0));
    for (LONG i = 0; i < count; ++i)
      if (QueryRowText(hwndSearchDialog, i, text, sizeof text)) W.rows.push_back({text, i});
  } else {
    SHORT at = LIT_FIRST;
    for (;;) {
      at = SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(at), 0));
      if (at < 0) break;
      if (QueryRowText(hwndSearchDialog, at, text, sizeof text)) W.rows.push_back({text, at});
    }
  }
}

}  // namespace

ULONG RunActionDialog(HWND hwndSearchDialog, CHAR mode, int allRows) {
  if (DialogAlreadyUp()) return 4;
  W = Walk{};
  TakeRows(hwndSearchDialog, allRows);
  if (W.rows.empty()) return 0;
  ULONG templateId = DLG_ACT_DELETE;
  if (mode == 'C' || (mode == 'M' && allRows)) templateId = DLG_ACT_COPY;
  if (mode == 'M' && !allRows) templateId = DLG_ACT_MOVE;
  if (mode == 'R') templateId = DLG_ACT_RENAME;
  if (mode == 'X') templateId = DLG_ACT_EXECUTE;
  ActionRequest request{mode, allRows};
  RegisterActionPictureClass(WinQueryAnchorBlock(HWND_DESKTOP));
  WinEnableWindow(hwndSearchDialog, FALSE);
  if (hwndMenu) {
    WinEnableMenuItem(hwndMenu, IDM_FILE, FALSE);
    WinEnableMenuItem(hwndMenu, IDM_OPTIONS, FALSE);
  }
  HWND dialog = WinLoadDlg(HWND_DESKTOP, hwndFrame ? hwndFrame : hwndSearchDialog, ActionDlgProc,
                           langhmod, templateId, &request);
  // When no row could be acted on the walk ended while the dialog opened:
  // it is not shown at all.
  ULONG result = !dialog ? DID_ERROR : W.current < W.rows.size() ? WinProcessDlg(dialog) : 1;
  if (dialog) WinDestroyWindow(dialog);
  if (hwndMenu) {
    WinEnableMenuItem(hwndMenu, IDM_FILE, TRUE);
    WinEnableMenuItem(hwndMenu, IDM_OPTIONS, TRUE);
  }
  WinEnableWindow(hwndSearchDialog, TRUE);
  W.hwnd = 0;
  return result;
}

ULONG OpenExecuteDialog(HWND hwndSearchDialog) {
  if (DialogAlreadyUp()) return 4;
  W = Walk{};
  TakeRows(hwndSearchDialog, 1);
  if (W.rows.empty()) return 0;
  W.modeless = true;
  ActionRequest request{'X', 1};
  RegisterActionPictureClass(WinQueryAnchorBlock(HWND_DESKTOP));
  HWND dialog = WinLoadDlg(HWND_DESKTOP, hwndFrame ? hwndFrame : hwndSearchDialog, ActionDlgProc,
                           langhmod, DLG_ACT_EXECUTE, &request);
  // No row took a command: the dialog has ended while it opened.
  if (dialog && W.hwnd == dialog && WinIsWindow(0, dialog) && W.current < W.rows.size())
    WinShowWindow(dialog, TRUE);
  return dialog ? 1 : 4;
}

HWND ActionDialogWindow() { return W.hwnd; }

ULONG ActionHelpPanel(CHAR mode) {
  switch (mode) {
    case 'R':
      return 25;
    case 'D':
    case 'd':
      return 27;
    case 'M':
      return 28;
    case 'C':
      return 29;
    case 'X':
      return 30;
    default:
      return 26;
  }
}

BOOL RunResultCommand(HWND hwndSearchDialog, USHORT command, ULONG trashCan) {
  switch (command) {
    case IDM_R_DELETE: {
      bool shift = (WinGetKeyState(HWND_DESKTOP, VK_SHIFT) & 0x8000) != 0;
      RunActionDialog(hwndSearchDialog, trashCan && !shift ? 'd' : 'D', 0);
      return TRUE;
    }
    case IDM_R_MOVE:
      RunActionDialog(hwndSearchDialog, 'M', 0);
      return TRUE;
    case IDM_R_RENAME:
      RunActionDialog(hwndSearchDialog, 'R', 0);
      return TRUE;
    case IDM_R_COPY:
      RunActionDialog(hwndSearchDialog, 'C', 0);
      return TRUE;
    case IDM_R_EXECUTE:
      RunActionDialog(hwndSearchDialog, 'X', 0);
      return TRUE;
    default:
      return FALSE;
  }
}
