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
  int stopFlashLeft = 0;  // pictures of the stop still to come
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

// A stop shows the resting picture, 20 ms later the moving one, another 20
// ms later the resting one again. The waits are ticks of a timer of this
// thread, so that the dialog, which sends the stop, goes on at once.
void StartStopFlash(HWND hwnd) {
  Draw(ani.resting);
  ani.stopFlashLeft = 2;
  WinStartTimer(habAni, hwnd, TID_ANIMSTOPFLASH, kStopFlashMs);
}

void StopFlashTick(HWND hwnd) {
  if (ani.stopFlashLeft <= 0) {
    WinStopTimer(habAni, hwnd, TID_ANIMSTOPFLASH);
    return;
  }
  --ani.stopFlashLeft;
  Draw(ani.stopFlashLeft == 1 ? ani.moving : ani.resting);
  if (ani.stopFlashLeft == 0) WinStopTimer(habAni, hwnd, TID_ANIMSTOPFLASH);
}

// Whatever comes after a stop finds its last picture drawn, as if the
// stop had waited for its pictures.
void FinishStopFlash(HWND hwnd) {
  if (ani.stopFlashLeft <= 0) return;
  WinStopTimer(habAni, hwnd, TID_ANIMSTOPFLASH);
  ani.stopFlashLeft = 0;
  Draw(ani.resting);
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
      FinishStopFlash(hwnd);
      ani.startPending = true;
      [[fallthrough]];
    case UM_ANIMDRAW: {
      FinishStopFlash(hwnd);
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
      if (SHORT1FROMMP(mp1) == TID_ANIMSTOPFLASH) StopFlashTick(hwnd);
      return 0;
    case UM_ANIMSTOP:
      FinishStopFlash(hwnd);
      ani.startPending = false;
      WinStopTimer(habAni, hwnd, TID_ANIMATION);
      Erase(ani.rect);
      StartStopFlash(hwnd);
      ani.restingShown = true;
      return 0;
    case UM_ANIMCLEAR:
      FinishStopFlash(hwnd);
      Erase(ani.rect);
      return 0;
    case WM_CLOSE: {
      RECTL strip{300, 13, 640, 53};
      WinFillRect(ani.hps, &strip, CLR_PALEGRAY);
      WinStopTimer(habAni, hwnd, TID_ANIMATION);
      WinStopTimer(habAni, hwnd, TID_ANIMSTOPFLASH);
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
