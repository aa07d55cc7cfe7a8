// The elapsed-time text and the field flashes of the search dialog.
#include "mainwin/status.h"

#include <cstdio>
#include <cstring>

#include "settings/lang_text.h"
#include "settings/settings_store.h"

namespace {

constexpr ULONG kStrTimeLabel = 1011;
constexpr ULONG kStrHours = 1012;
constexpr ULONG kStrMinutes = 1013;
constexpr ULONG kStrSeconds = 1018;
constexpr ULONG kStrDecimal = 1019;
constexpr ULONG kWordSize = 10;  // each word at most 9 characters
constexpr ULONG kSeparatorSize = 3;
constexpr ULONG kTimeTextSize = 64;
constexpr ULONG kFieldTextSize = 129;  // the name field holds at most 128 characters
constexpr LONG kFlashPauseMs = 100;
// The flash's own object window and timer: each step must reach the screen,
// so the steps follow one another by timer, never by sleeping on the thread
// that paints.
constexpr ULONG TID_FLASH = 1;
constexpr char kFlashClass[] = "DvxFieldFlash";

// cyChar is the dialog font's line height; the field flash uses it with
// cxChar, which the search dialog measures.
LONG LineHeight(HWND hwnd) {
  FONTMETRICS fm{};
  HPS hps = WinGetPS(hwnd);
  LONG cy = GpiQueryFontMetrics(hps, sizeof fm, &fm) ? fm.lMaxBaselineExt : 16;
  WinReleasePS(hps);
  return cy;
}

}  // namespace

void FormatElapsedTime(LONG tenths, PSZ pszText, ULONG cbText) {
  CHAR label[kWordSize], hoursWord[kWordSize], minutesWord[kWordSize], secondsWord[kWordSize];
  CHAR separator[kSeparatorSize];
  GetString(kStrTimeLabel, sizeof label, label);
  GetString(kStrHours, sizeof hoursWord, hoursWord);
  GetString(kStrMinutes, sizeof minutesWord, minutesWord);
  GetString(kStrSeconds, sizeof secondsWord, secondsWord);
  GetString(kStrDecimal, sizeof separator, separator);
  if (tenths < 0) tenths = 0;
  int fraction = static_cast<int>(tenths % 10);
  LONG s = tenths / 10;
  int hours = static_cast<int>(s / 3600);
  int minutes = static_cast<int>((s / 60) % 60);
  int seconds = static_cast<int>(s % 60);
  if (hours > 0)
    std::snprintf(pszText, cbText, "%s %d %s %d %s", label, hours, hoursWord, minutes, minutesWord);
  else if (minutes > 0)
    std::snprintf(pszText, cbText, "%s %d %s %d %s", label, minutes, minutesWord, seconds,
                  secondsWord);
  else
    std::snprintf(pszText, cbText, "%s %d%s%d %s", label, seconds, separator, fraction,
                  secondsWord);
}

void PrintTime(HWND hwndDialog, LONG tenths, ULONG idItem) {
  CHAR text[kTimeTextSize];
  FormatElapsedTime(tenths, text, sizeof text);
  WinSetDlgItemText(hwndDialog, idItem, text);
}

namespace {

// The flash in progress: its field, its rectangle and the next step
// (1 white, 2 red, 3 white and the field repainted).
struct FlashState {
  HWND field = 0;
  RECTL r{};
  int step = 0;
};
FlashState flash;
HWND hwndFlash = 0;

void FillField(LONG color) {
  HPS hps = WinGetPS(flash.field);
  WinFillRect(hps, &flash.r, color);
  WinReleasePS(hps);
}

// Ends the flash under way: the field repaints as it was.
void EndFlash() {
  if (hwndFlash) WinStopTimer(WinQueryAnchorBlock(hwndFlash), hwndFlash, TID_FLASH);
  if (flash.field && WinIsWindow(0, flash.field)) {
    FillField(CLR_WHITE);
    CHAR text[kFieldTextSize] = "";
    WinQueryWindowText(flash.field, sizeof text, text);
    WinSetWindowText(flash.field, text);  // repaints the field as it was
  }
  flash = FlashState{};
}

MRESULT FlashProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg != WM_TIMER || SHORT1FROMMP(mp1) != TID_FLASH)
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
  if (!flash.field || !WinIsWindow(0, flash.field) || flash.step >= 3) {
    EndFlash();
    return 0;
  }
  FillField(flash.step == 2 ? CLR_RED : CLR_WHITE);
  ++flash.step;
  return 0;
}

}  // namespace

void FlashFileNameField(HWND hwndField) {
  if (flash.field) EndFlash();
  HAB habField = WinQueryAnchorBlock(hwndField);
  if (!hwndFlash) {
    WinRegisterClass(habField, kFlashClass, FlashProc, 0, 0);
    hwndFlash = WinCreateWindow(HWND_OBJECT, kFlashClass, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0,
                                nullptr, nullptr);
  }
  RECTL field{};
  WinQueryWindowRect(hwndField, &field);
  LONG cyChar = LineHeight(hwndField);
  // The entry line at the top of the box, short of its drop-down button.
  flash.field = hwndField;
  flash.r = RECTL{field.xLeft + 2, field.yTop - (cyChar + 4), field.xRight - (3 * cxChar + 2),
                  field.yTop - 2};
  flash.step = 1;
  FillField(CLR_RED);
  WinAlarm(HWND_DESKTOP, WA_WARNING);
  DosBeep(100, 100);
  if (!hwndFlash || !WinStartTimer(habField, hwndFlash, TID_FLASH, kFlashPauseMs)) EndFlash();
}

void FlashResultField(HWND hwndField) {
  RECTL r{};
  WinQueryWindowRect(hwndField, &r);
  HPS hps = WinGetPS(hwndField);
  WinFillRect(hps, &r, CLR_WHITE);
  WinReleasePS(hps);
  WinAlarm(HWND_DESKTOP, WA_WARNING);
  DosBeep(500, 30);
  WinInvalidateRect(hwndField, nullptr, TRUE);
}
