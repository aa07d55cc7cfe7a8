// The help key: the help hook first, else WM_HELP to the focus window.
#include "help_key.h"

#include <atomic>

namespace pm {

namespace {
std::atomic<HelpHook> helpHook{nullptr};
}  // namespace

void SetHelpHook(HelpHook hook) { helpHook.store(hook); }

void HelpKey() {
  HWND target = WinQueryFocus(HWND_DESKTOP);
  if (target == 0) target = WinQueryActiveWindow(HWND_DESKTOP);
  if (target == 0) return;
  if (HelpHook hook = helpHook.load(); hook != nullptr && hook(target)) return;
  WinPostMsg(target, WM_HELP, MPFROMSHORT(0), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
}

}  // namespace pm
