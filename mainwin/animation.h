// The search animation: a picture that slides back and forth on the search
// dialog while a search runs, drawn by an object window on its own thread.
#pragma once

#include <os2.h>

constexpr ULONG kBitmapMoving = 24;
constexpr ULONG kBitmapResting = 25;
constexpr ULONG TID_ANIMATION = 6;
constexpr ULONG TID_ANIMSTOPFLASH = 7;  // the two pictures that end a stop

extern HAB habAni;
extern HWND hwndAni;  // 0 while the animation is off

void AnimationThread(void*);
MRESULT AniProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
