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

void FlashFileNameField(HWND hwndField) {
  RECTL field{};
  WinQueryWindowRect(hwndField, &field);
  LONG cyChar = LineHeight(hwndField);
  // The entry line at the top of the box, short of its drop-down button.
  RECTL r{field.xLeft + 2, field.yTop - (cyChar + 4), field.xRight - (3 * cxChar + 2),
          field.yTop - 2};
  HPS hps = WinGetPS(hwndField);
  WinFillRect(hps, &r, CLR_RED);
  WinAlarm(HWND_DESKTOP, WA_WARNING);
  DosBeep(100, 100);
  WinFillRect(hps, &r, CLR_WHITE);
  DosSleep(kFlashPauseMs);
  WinFillRect(hps, &r, CLR_RED);
  DosSleep(kFlashPauseMs);
  WinFillRect(hps, &r, CLR_WHITE);
  WinReleasePS(hps);
  CHAR text[kFieldTextSize] = "";
  WinQueryWindowText(hwndField, sizeof text, text);
  WinSetWindowText(hwndField, text);  // repaints the field as it was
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
