// The main frame keeps a minimum size that depends on the screen.
#include "mainwin/mainwin.h"

// Picks a minimum frame size by screen size and applies it whenever the frame's tracking limits
// are queried; until then 425 by 390 holds.
LONG MinX = 425;
LONG MinY = 390;
PFNWP pfnOldFrameProc = nullptr;

void ChooseMinimumFrameSize(LONG cxScreen, LONG cyScreen) {
  // Upper bounds are exclusive: a 1280 by 1024 screen gives 710 by 500.
  if (cxScreen < 920)
    MinX = 425;
  else if (cxScreen < 1280)
    MinX = 570;
  else if (cxScreen < 1400)
    MinX = 710;
  else if (cxScreen < 1680)
    MinX = 720;
  else
    MinX = 500;
  if (cyScreen < 600)
    MinY = 390;
  else if (cyScreen < 720)
    MinY = 400;
  else if (cyScreen < 1024)
    MinY = 470;
  else if (cyScreen < 1050)
    MinY = 500;
  else if (cyScreen < 1359)
    MinY = 520;
  else
    MinY = 500;
}

MRESULT FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // The earlier procedure goes first: it fills in the tracking data and would overwrite a minimum
  // set before it.
  MRESULT result = pfnOldFrameProc ? pfnOldFrameProc(hwnd, msg, mp1, mp2)
                                   : WinDefWindowProc(hwnd, msg, mp1, mp2);
  if (msg == WM_QUERYTRACKINFO) {
    auto* track = static_cast<PTRACKINFO>(PVOIDFROMMP(mp2));
    if (track) {
      track->ptlMinTrackSize.x = MinX;
      track->ptlMinTrackSize.y = MinY;
    }
  }
  return result;
}
