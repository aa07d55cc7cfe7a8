// The task list: the program's own frame windows (top-level windows of the
// desktop created with a task list entry or a title bar), in z-order. Other
// programs' windows have no handle in this layer, so they are not listed.
#include <os2.h>
#include <os2layer.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "window.h"

namespace {

// Handle of a frame's entry: the frame handle itself, so entries are stable.
std::vector<HWND> SwitchFrames() {
  std::vector<HWND> frames;
  std::lock_guard lock(pm::RegistryLock());
  for (HWND h : pm::ChildrenOf(HWND_DESKTOP)) {
    pm::WindowPtr w = pm::FindWindow(h);
    if (!w || w->destroying || w->className != WC_FRAME) continue;
    if (w->frameFlags & (FCF_TASKLIST | FCF_TITLEBAR)) frames.push_back(h);
  }
  return frames;
}

void CopyTitle(CHAR* out, size_t size, const std::string& title) {
  size_t n = title.size() < size ? title.size() : size - 1;
  // Cut at a character boundary: never leave half a UTF-8 sequence.
  while (n > 0 && n < title.size() && (static_cast<unsigned char>(title[n]) & 0xC0) == 0x80) --n;
  std::memcpy(out, title.data(), n);
  out[n] = '\0';
}

SWENTRY EntryFor(HWND frame) {
  SWENTRY e{};
  e.hswitch = frame;
  e.swctl.hwnd = frame;
  e.swctl.idProcess = static_cast<PID>(getpid());
  e.swctl.idSession = 1;
  e.swctl.uchVisibility = WinIsWindowVisible(frame) ? SWL_VISIBLE : SWL_INVISIBLE;
  e.swctl.fbJump = SWL_JUMPABLE;
  e.swctl.bProgType = PROG_PM;
  // The whole title first, so that the cut below sees where characters end.
  char title[1024] = {};
  WinQueryWindowText(frame, sizeof title, title);
  CopyTitle(e.swctl.szSwtitle, sizeof e.swctl.szSwtitle, title);
  return e;
}

}  // namespace

extern "C" {

ULONG WinQuerySwitchList(HAB hab, PSWBLOCK block, ULONG length) {
  (void)hab;
  os2layer::CheckPoint();
  try {
    std::vector<HWND> frames = SwitchFrames();
    if (!block || length == 0) return static_cast<ULONG>(frames.size());
    if (length < sizeof(ULONG)) return 0;
    // As many whole entries as the block holds; the rest are left out.
    size_t room = (length - sizeof(ULONG)) / sizeof(SWENTRY);
    size_t count = frames.size() < room ? frames.size() : room;
    block->cswentry = static_cast<ULONG>(count);
    auto* entries = reinterpret_cast<SWENTRY*>(reinterpret_cast<BYTE*>(block) + sizeof(ULONG));
    for (size_t i = 0; i < count; ++i) {
      SWENTRY e = EntryFor(frames[i]);
      std::memcpy(&entries[i], &e, sizeof e);
    }
    return static_cast<ULONG>(count);
  } catch (...) {
    if (os2layer::IsThreadEnding()) throw;  // a killed thread unwinds through here
    return 0;
  }
}

HSWITCH WinQuerySwitchHandle(HWND hwnd, PID pid) {
  os2layer::CheckPoint();
  try {
    for (HWND frame : SwitchFrames())
      if (frame == hwnd || (hwnd == 0 && pid == static_cast<PID>(getpid()))) return frame;
    return 0;
  } catch (...) {
    if (os2layer::IsThreadEnding()) throw;  // a killed thread unwinds through here
    return 0;
  }
}

ULONG WinSwitchToProgram(HSWITCH hswitch) {
  os2layer::CheckPoint();
  try {
    for (HWND frame : SwitchFrames()) {
      if (frame != hswitch) continue;
      WinShowWindow(frame, TRUE);
      return WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_ACTIVATE | SWP_ZORDER)
                 ? 0
                 : ERROR_INVALID_HANDLE;
    }
    return ERROR_INVALID_HANDLE;
  } catch (...) {
    if (os2layer::IsThreadEnding()) throw;  // a killed thread unwinds through here
    return ERROR_INVALID_HANDLE;
  }
}

}  // extern "C"
