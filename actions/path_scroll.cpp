// Scrolling the action dialog's path fields together with one bar, so that
// the ends of long paths can be read and the fields stay side by side.
#include "actions/path_scroll.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "lang/layout/action_ids.h"

namespace {

constexpr LONG kFieldSize = 263;  // the fields hold at most 262 characters
// Both sides' frame and inner margin of an entry field, in pixels: no text
// is drawn there.
constexpr LONG kEntryInset = 8;

struct Scroll {
  LONG pos = 0;        // the first character shown in 500, 540 and 541
  LONG max = 0;        // the length of the text the bar was set for
  LONG page = 1;       // characters a page step moves
  LONG destFirst = 0;  // the first character shown in 513
};
// By dialog: a modeless dialog may be open beside a modal one.
std::map<HWND, Scroll> Scrolls;

bool StartsCharacter(CHAR c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// Entry fields count characters, the texts are UTF-8.
LONG Characters(const std::string& s) {
  return static_cast<LONG>(std::count_if(s.begin(), s.end(), StartsCharacter));
}

PCSZ NextCharacter(PCSZ s) {
  if (*s) ++s;
  while (*s && !StartsCharacter(*s)) ++s;
  return s;
}

LONG TextWidth(HPS hps, PCSZ s) {
  POINTL box[TXTBOX_COUNT];
  if (!GpiQueryTextBox(hps, static_cast<LONG>(std::strlen(s)), s, TXTBOX_COUNT, box)) return 0;
  return box[TXTBOX_CONCAT].x;
}

std::string FieldText(HWND dlg, ULONG id) {
  CHAR text[kFieldSize] = "";
  WinQueryDlgItemText(dlg, id, sizeof text, text);
  return text;
}

void ShowFrom(HWND dlg, ULONG id, LONG first) {
  if (HWND field = WinWindowFromID(dlg, id))
    WinSendMsg(field, EM_SETFIRSTCHAR, MPFROMSHORT(static_cast<SHORT>(std::max<LONG>(first, 0))),
               0);
}

void MoveTo(HWND dlg, Scroll& s, LONG pos) {
  pos = std::clamp<LONG>(pos, 0, s.max);
  s.destFirst = std::max<LONG>(0, s.destFirst + pos - s.pos);
  s.pos = pos;
  for (ULONG id : {IDE_ACT_PATH, IDE_ACT_PATTERN, IDE_ACT_PREVIEW}) ShowFrom(dlg, id, pos);
  ShowFrom(dlg, IDE_ACT_DEST, s.destFirst);
  WinSendDlgItemMsg(dlg, IDS_ACT_HSCROLL, SBM_SETPOS, MPFROMSHORT(static_cast<SHORT>(pos)), 0);
}

}  // namespace

LONG CheckFit(HWND hwndEntry, PCSZ text) {
  if (!text || !*text) return 0;
  RECTL r{};
  if (!WinQueryWindowRect(hwndEntry, &r)) return 0;
  HPS hps = WinGetPS(hwndEntry);
  if (!hps) return 0;
  LONG room = r.xRight - r.xLeft - kEntryInset - TextWidth(hps, "   ");
  LONG hidden = -1;
  if (room >= 0) {
    hidden = 0;
    for (PCSZ rest = text; *rest && TextWidth(hps, rest) > room; rest = NextCharacter(rest))
      ++hidden;
  }
  WinReleasePS(hps);
  return hidden;
}

void SetHScrollParameters(HWND hwndDlg, CHAR mode) {
  HWND bar = WinWindowFromID(hwndDlg, IDS_ACT_HSCROLL);
  if (!bar) return;
  const bool withDestination = mode == 'C' || mode == 'M';
  std::string path = FieldText(hwndDlg, IDE_ACT_PATH);
  std::string dest = withDestination ? FieldText(hwndDlg, IDE_ACT_DEST) : std::string();
  const bool destLonger = Characters(dest) > Characters(path);
  const std::string& longest = destLonger ? dest : path;
  LONG length = Characters(longest);
  LONG fit =
      CheckFit(WinWindowFromID(hwndDlg, destLonger ? IDE_ACT_DEST : IDE_ACT_PATH), longest.c_str());
  // An entry too narrow for any text is shown from its start.
  fit = std::max<LONG>(fit, 0);
  Scroll& s = Scrolls[hwndDlg];
  s = {fit, length, std::max<LONG>(1, length - fit - 2), 0};
  WinSendMsg(bar, SBM_SETSCROLLBAR, MPFROMSHORT(static_cast<SHORT>(fit)),
             MPFROM2SHORT(0, static_cast<SHORT>(length)));
  WinSendMsg(bar, SBM_SETTHUMBSIZE,
             MPFROM2SHORT(static_cast<SHORT>(s.page), static_cast<SHORT>(length)), 0);
  // With every text in full view the bar has nothing to do.
  WinEnableWindow(bar, fit > 0);
  if (withDestination) {
    ShowFrom(hwndDlg, IDE_ACT_PATH, std::min(fit, Characters(path) - 1));
    s.destFirst = std::max<LONG>(0, std::min(fit, Characters(dest) - 1));
    ShowFrom(hwndDlg, IDE_ACT_DEST, s.destFirst);
    return;
  }
  // The command template is the user's own text: it stays at its start
  // (with the command built from it) until the bar is moved.
  if (mode == 'X') {
    ShowFrom(hwndDlg, IDE_ACT_PATH, fit);
    return;
  }
  for (ULONG id : {IDE_ACT_PATH, IDE_ACT_PATTERN, IDE_ACT_PREVIEW}) ShowFrom(hwndDlg, id, fit);
}

void ResetHScroll(HWND hwndDlg) {
  auto it = Scrolls.find(hwndDlg);
  if (it == Scrolls.end()) return;
  it->second.destFirst = it->second.pos;  // 513 goes back to its start too
  MoveTo(hwndDlg, it->second, 0);
}

BOOL PathScrollMsg(HWND hwndDlg, MPARAM mp1, MPARAM mp2) {
  if (SHORT1FROMMP(mp1) != IDS_ACT_HSCROLL) return FALSE;
  auto it = Scrolls.find(hwndDlg);
  if (it == Scrolls.end()) return TRUE;
  Scroll& s = it->second;
  switch (SHORT2FROMMP(mp2)) {
    case SB_LINELEFT:
      MoveTo(hwndDlg, s, s.pos - 1);
      break;
    case SB_LINERIGHT:
      MoveTo(hwndDlg, s, s.pos + 1);
      break;
    case SB_PAGELEFT:
      MoveTo(hwndDlg, s, s.pos - s.page);
      break;
    case SB_PAGERIGHT:
      MoveTo(hwndDlg, s, s.pos + s.page);
      break;
    case SB_SLIDERTRACK:
    case SB_SLIDERPOSITION:
      MoveTo(hwndDlg, s, static_cast<SHORT>(SHORT1FROMMP(mp2)));
      break;
    default:
      break;
  }
  return TRUE;
}
