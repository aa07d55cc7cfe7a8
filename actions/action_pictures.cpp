// The action dialogs' picture items: each paints the bitmap its dialog's
// mode names, loaded from the program's module (the language modules hold
// no pictures), centred and never enlarged.
#include "actions/action_pictures.h"

#include <algorithm>

#include "lang/layout/action_ids.h"

namespace {

constexpr PCSZ kPictureClass = "DelvixActionPicture";
constexpr LONG kPictureSize = 32;  // as make_action_pictures.py draws them

// The bitmap lives only for one paint.
MRESULT PictureProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg != WM_PAINT) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  RECTL r{};
  HPS hps = WinBeginPaint(hwnd, 0, &r);
  WinQueryWindowRect(hwnd, &r);
  WinFillRect(hps, &r, SYSCLR_DIALOGBACKGROUND);
  ULONG id = WinQueryWindowULong(hwnd, QWL_USER);
  if (HBITMAP hbm = id ? GpiLoadBitmap(hps, 0, id, 0, 0) : 0) {
    LONG size = std::min({kPictureSize, r.xRight, r.yTop});
    LONG x = (r.xRight - size) / 2, y = (r.yTop - size) / 2;
    RECTL dst{x, y, x + size, y + size};
    WinDrawBitmap(hps, hbm, nullptr, reinterpret_cast<const POINTL*>(&dst), 0, 0, DBM_STRETCH);
    GpiDeleteBitmap(hbm);
  }
  WinEndPaint(hps);
  return 0;
}

}  // namespace

// One window word: the bitmap id, in QWL_USER.
void RegisterActionPictureClass(HAB hab) {
  WinRegisterClass(hab, kPictureClass, PictureProc, 0, sizeof(ULONG));
}

ULONG ActionBitmapFor(CHAR mode, ULONG item) {
  if (item == IDI_ACT_MASKPICTURE) return 148;
  if (item != IDI_ACT_PICTURE) return 0;
  switch (mode) {
    case 'd':
      return 140;
    case 'D':
      return 145;
    case 'R':
      return 141;
    case 'X':
      return 147;
    default:
      return 142;
  }
}

void ShowActionPictures(HWND hwndDlg, CHAR mode) {
  for (ULONG item : {IDI_ACT_PICTURE, IDI_ACT_MASKPICTURE})
    if (HWND picture = WinWindowFromID(hwndDlg, item)) {
      WinSetWindowULong(picture, QWL_USER, ActionBitmapFor(mode, item));
      WinInvalidateRect(picture, nullptr, FALSE);
    }
}
