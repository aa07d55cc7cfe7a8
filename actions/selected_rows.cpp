// The selected rows of the visible result list, one by one.
#include "actions/selected_rows.h"

#include "results/results.h"

// Walks the selection by feeding each found index back as the start of the next query, until the
// list answers with a negative index.
void ForEachSelectedRow(HWND hwndDialog, BOOL fSearchRunning,
                        const std::function<bool(PCSZ pszPath, PCSZ pszExtracted)>& act) {
  HWND list = BankList(hwndDialog, Bank, kBankVisible);
  SHORT at = LIT_FIRST;
  for (;;) {
    at = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(at), 0)));
    if (at < 0) return;
    CHAR path[CCHMAXPATH], extracted[CCHMAXPATH];
    if (GetRecordPathInfo(path, extracted, at) == 0 && !act(path, extracted)) return;
    // Also reached when the path did not resolve: no later row is tried instead.
    if (fSearchRunning) return;
  }
}
