// Command 92: a command window whose current directory is the folder of the
// first selected row, by way of the directory-change script.
#include <string>

#include "actions/folder_views.h"
#include "actions/shell.h"
#include "mainwin/mainwin.h"
#include "mainwin/tempdir.h"
#include "results/results.h"
#include "search/zipcommand.h"
#include "settings/lang_state.h"

ULONG DoShell() {
  HWND list = BankList(hwndDlg, Bank, kBankVisible);
  SHORT first = static_cast<SHORT>(
      SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)));
  CHAR row[CCHMAXPATH], extracted[CCHMAXPATH];
  if (first < 0 || GetRecordPathInfo(row, extracted, first) != 0) return 1;
  // The row's folder; for an archive member the archive's folder, whether
  // or not the member could be extracted.
  CHAR folder[CCHMAXPATH];
  RowFolder(row, folder);
  std::string path = folder;
  if (path.size() < 3 || path[1] != ':' || path[2] != '\\') return 1;
  std::string drive = path.substr(0, 2);
  std::string dir = path.substr(2);
  // The script's path and the folder are quoted: a folder "\My Docs" is one
  // argument, and no character of a name reaches the command line as syntax.
  PCSZ script = GetCmdFileName();
  // Without the script (its directory did not exist yet) the window changes
  // drive and directory itself.
  std::string command = script[0] ? CmdQuote(script) + " " + drive + " " + CmdQuote(dir)
                                  : drive + " & cd " + CmdQuote(dir);
  return ExecuteShell(command.c_str(), 0);
}
