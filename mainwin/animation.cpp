#include "mainwin/animation.h"

#include "search/messages.h"
#include "settings/lang_state.h"

HAB habAni = 0;
HWND hwndAni = 0;

namespace {

constexpr ULONG kAnimationWindowId = 5;
constexpr ULONG kTickMs = 50;
constexpr LONG kSteps = 40;  // ticks for one way across
constexpr LONG kStepPixels = 2;
constexpr ULONG kWaitForDialogMs = 100;
constexpr ULONG kStopFlashMs = 20;
constexpr LONG kWiden = 4;  // the erase rectangle reaches past the picture

// State of the picture; only the animation thread touches it.
struct AnimationState {
  HPS hps = 0;
  HBITMAP moving = 0;
  HBITMAP resting = 0;
  RECTL rect{400, 13, 440, 53};
  LONG counter = 0;
  bool forward = true;
  LONG step = kStepPixels;
  bool startPending = false;
  bool restingShown = false;
} ani;

void Erase(const RECTL& r) {
  RECTL wide{r.xLeft - kWiden, r.yBottom, r.xRight + kWiden, r.yTop};
  WinFillRect(ani.hps, &wide, CLR_PALEGRAY);
}

void Draw(HBITMAP hbm) {
  if (hbm)
    WinDrawBitmap(ani.hps, hbm, nullptr, reinterpret_cast<const POINTL*>(&ani.rect), 0, 0,
                  DBM_STRETCH);
}

void Advance() {
  if (ani.forward) {
    ++ani.counter;
    ani.step = kStepPixels;
    if (ani.counter > kSteps - 1) {
      ani.forward = false;
      ani.counter = kSteps - 1;
    }
  } else {
    --ani.counter;
    ani.step = -kStepPixels;
    if (ani.counter < 0) {
      ani.forward = true;
      ani.counter = 0;
    }
  }
  WinFillRect(ani.hps, &ani.rect, CLR_PALEGRAY);
  ani.rect.xLeft += ani.step;
  ani.rect.xRight += ani.step;
  Draw(ani.moving);
}

}  // namespace

MRESULT AniProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE:
      ani = AnimationState{};
      while (hwndDlg == 0) DosSleep(kWaitForDialogMs);
      ani.hps = WinGetPS(hwndDlg);
      ani.moving = GpiLoadBitmap(ani.hps, 0, kBitmapMoving, 0, 0);
      ani.resting = GpiLoadBitmap(ani.hps, 0, kBitmapResting, 0, 0);
      WinSendMsg(hwnd, UM_ANIMDRAW, MPFROMLONG(1), 0);
      return 0;
    case UM_ANIMSTART:
      ani.startPending = true;
      [[fallthrough]];
    case UM_ANIMDRAW: {
      Erase(ani.rect);
      ULONG which = msg == UM_ANIMDRAW ? LONGFROMMP(mp1) : 2;
      if (which == 0) ani.restingShown = false;
      if (which == 1) ani.restingShown = true;
      Draw(ani.restingShown ? ani.resting : ani.moving);
      if (ani.startPending) {
        WinStartTimer(habAni, hwnd, TID_ANIMATION, kTickMs);
        ani.startPending = false;
      }
      return 0;
    }
    case WM_TIMER:
      if (SHORT1FROMMP(mp1) == TID_ANIMATION) Advance();
      return 0;
    case UM_ANIMSTOP:
      ani.startPending = false;
      WinStopTimer(habAni, hwnd, TID_ANIMATION);
      Erase(ani.rect);
      Draw(ani.resting);
      DosSleep(kStopFlashMs);
      Draw(ani.moving);
      DosSleep(kStopFlashMs);
      Draw(ani.resting);
      ani.restingShown = true;
      return 0;
    case UM_ANIMCLEAR:
      Erase(ani.rect);
      return 0;
    case WM_CLOSE: {
      RECTL strip{300, 13, 640, 53};
      WinFillRect(ani.hps, &strip, CLR_PALEGRAY);
      WinStopTimer(habAni, hwnd, TID_ANIMATION);
      if (ani.moving) GpiDeleteBitmap(ani.moving);
      if (ani.resting) GpiDeleteBitmap(ani.resting);
      WinReleasePS(ani.hps);
      ani = AnimationState{};
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

void AnimationThread(void*) {
  habAni = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(habAni, 0);
  WinRegisterClass(habAni, "Animation", AniProc, 0, 0);
  HWND hwnd = WinCreateWindow(HWND_OBJECT, "Animation", "", 0, 0, 0, 0, 0, 0, HWND_TOP,
                              kAnimationWindowId, nullptr, nullptr);
  hwndAni = hwnd;
  QMSG qmsg;
  while (WinGetMsg(habAni, &qmsg, 0, 0, 0)) WinDispatchMsg(habAni, &qmsg);
  WinDestroyWindow(hwnd);
  WinDestroyMsgQueue(hmq);
  WinTerminate(habAni);
}
