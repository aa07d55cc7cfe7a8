#include "search/handshake.h"

#include "search/messages.h"
#include "search/search_state.h"
#include "search/search_threads.h"

void HandOverHit(HWND hwnd, HitRecord* rec, PSZ line) {
  DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT);  // an owner that died still grants it
  PostMsg(hwnd, UM_RESULTLINE, MPFROMP(rec), MPFROMP(line));
  DosWaitEventSem(TrigG, SEM_INDEFINITE_WAIT);
  ULONG posts = 0;
  DosResetEventSem(TrigG, &posts);
  DosReleaseMutexSem(hmtx);
}

void AskReceiver(HWND hwnd, ULONG msg, PCSZ text) {
  // hmtx keeps a question apart from the other slots' hits and questions,
  // so that one answer releases one asker.
  DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT);
  PostMsg(hwnd, msg, 0, MPFROMP(text));
  DosWaitEventSem(TrigErr, SEM_INDEFINITE_WAIT);
  ULONG posts = 0;
  DosResetEventSem(TrigErr, &posts);
  DosReleaseMutexSem(hmtx);
}
