#include <os2layer.h>

#include <atomic>
#include <cstdio>

#include "msgbox_hook.h"

namespace {
std::atomic<pm::MessageBoxHandler> handler{nullptr};
}

namespace pm {
void SetMessageBoxHandler(MessageBoxHandler h) { handler = h; }
}  // namespace pm

// Without a backend nobody can answer: the text goes to standard error and
// the box reports that it could not be shown.
extern "C" ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption,
                               ULONG idWindow, ULONG flStyle) {
  os2layer::CheckPoint();
  if (pm::MessageBoxHandler h = handler.load())
    return h(hwndParent, hwndOwner, pszText, pszCaption, idWindow, flStyle);
  std::fprintf(stderr, "%s: %s\n", pszCaption ? pszCaption : "", pszText ? pszText : "");
  return MBID_ERROR;
}
