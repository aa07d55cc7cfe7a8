// Emptying the hidden bank in the background, one request a list, so that
// a new search can start at once on the other bank.
#include "results/results.h"
#include "search/messages.h"

void ClearResultWindows(void* arg) {
  HWND dialog = static_cast<HWND>(reinterpret_cast<uintptr_t>(arg));
  DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, -31, 0);
  HAB habThread = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(habThread, 0);
  int hidden = Bank == 0 ? 10 : 0;
  for (ULONG offset = 0; offset < kBankLists; ++offset) {
    HWND list = BankList(dialog, hidden, offset);
    if (!list) continue;
    // One request a list: deleting row by row from here costs a round trip
    // to the dialog's thread per row, seconds for a full bank, while the
    // next search waits for the bank.
    if (SHORT1FROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0)) > 0)
      WinSendMsg(list, LM_DELETEALL, 0, 0);
  }
  WinSendMsg(dialog, UM_CLEARDONE, 0, 0);
  if (hmq) WinDestroyMsgQueue(hmq);
  if (habThread) WinTerminate(habThread);
}
