/*
 * Holds the search engine's shared globals, whose starting values restrict neither attributes nor
 * sizes.
 */
#include "search/search_state.h"

volatile LONG CancelFlag = 0;
UCHAR Enables = 0;
BYTE TriReadOnly = TRI_ANY;
BYTE TriHidden = TRI_ANY;
BYTE TriSystem = TRI_ANY;
BYTE TriArchive = TRI_ANY;
BYTE TriEA = TRI_ANY;
ULONG EnterHiddenDirs = 0;
ULONG HitFactsWanted = 1;
CHAR SearchText[SEARCHTEXT_SIZE] = "";
CHAR EAName[EANAME_SIZE] = "";
LONGLONG MinSize = SIZE_NO_BOUND;
LONGLONG MaxSize = SIZE_NO_BOUND;
ULONG lfsupport = 0;

HMTX hmtx = 0;
HEV TrigG = 0;
HEV TrigErr = 0;
HWND hwndSearchReceiver = 0;
TID SearchThreadIds[6] = {0, 0, 0, 0, 0, 0};
SEARCHDATA SearchData = {};

APIRET CreateSearchSemaphores() {
  APIRET rc = NO_ERROR;
  // A handle that is already set is skipped, so a call after a failure keeps the semaphores that
  // exist and creates only the missing ones.
  if (!hmtx) rc = DosCreateMutexSem(nullptr, &hmtx, 0, FALSE);
  if (rc == NO_ERROR && !TrigG) rc = DosCreateEventSem(nullptr, &TrigG, 0, FALSE);
  if (rc == NO_ERROR && !TrigErr) rc = DosCreateEventSem(nullptr, &TrigErr, 0, FALSE);
  return rc;
}
