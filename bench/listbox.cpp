// List box benchmark: 32 765 rows into one owner-drawn list and four
// sorted key lists (hidden, as the result list's banks use them), then
// scrolling through the owner-drawn list offscreen a screen at a time.
// Prints the insertion time, rows per second, and how many rows each
// screen painted; fails when the insertions take longer than
// BENCH_LISTBOX_LIMIT seconds (default 1).
#include <dialog.h>
#include <os2.h>
#include <os2pm.h>
#include <templates.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

constexpr int kRows = 32765;
constexpr USHORT kVisible = 10, kKeys = 11;  // key lists kKeys .. kKeys + 3
constexpr int kRowHeight = 16;

uint64_t drawRequests = 0;

MRESULT DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_MEASUREITEM:
      return MRFROM2SHORT(kRowHeight, 800);
    case WM_DRAWITEM: {
      // Resolve the row as the program does: the name key list's handle.
      auto* oi = static_cast<OWNERITEM*>(mp2);
      HWND names = WinWindowFromID(hwnd, kKeys + 3);
      uintptr_t row = LONGFROMMR(WinSendMsg(names, LM_QUERYITEMHANDLE, MPFROMSHORT(oi->idItem), 0));
      char text[64];
      WinSendMsg(names, LM_QUERYITEMTEXT, MPFROM2SHORT(oi->idItem, sizeof text), text);
      std::string line = std::to_string(row) + "  " + text;
      WinDrawText(oi->hps, -1, line.c_str(), &oi->rclItem, CLR_BLACK, CLR_WHITE,
                  DT_LEFT | DT_VCENTER | DT_ERASERECT);
      oi->fsState = oi->fsStateOld = 0;
      ++drawRequests;
      return MRFROMLONG(TRUE);
    }
    default:
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}

os2res::DlgItem List(USHORT id, ULONG style, bool visible) {
  os2res::DlgItem i;
  i.className = WC_LISTBOX;
  i.style = style | (visible ? WS_VISIBLE : 0);
  i.id = id;
  i.x = 4;
  i.y = 4;
  i.cx = 292;
  i.cy = 162;  // 324 pixels: 20 rows of 16
  return i;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main() {
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  os2res::DlgTemplate t;
  t.frame.className = WC_FRAME;
  t.frame.text = "List box benchmark";
  t.frame.style = FS_DLGBORDER | WS_VISIBLE;
  t.frame.frameFlags = FCF_TITLEBAR;
  t.frame.cx = 300;
  t.frame.cy = 170;
  t.frame.children.push_back(List(kVisible, LS_OWNERDRAW | LS_MULTIPLESEL, true));
  for (USHORT k = 0; k < 4; ++k) t.frame.children.push_back(List(kKeys + k, 0, false));
  HWND dlg = pm::CreateDialogFromTemplate(HWND_DESKTOP, 0, DialogProc, t, nullptr);
  if (!dlg) {
    std::fprintf(stderr, "cannot create the dialog\n");
    return 2;
  }
  os2layer::ProcessPendingEvents();
  HWND visible = WinWindowFromID(dlg, kVisible);
  HWND keys[4];
  for (USHORT k = 0; k < 4; ++k) keys[k] = WinWindowFromID(dlg, kKeys + k);

  // Keys of the shapes the result list uses: date, time, size, name.
  std::mt19937 gen(1);
  auto rng = [&gen] { return static_cast<unsigned>(gen()); };
  std::vector<std::array<std::string, 4>> rows(kRows);
  char buf[32];
  for (auto& r : rows) {
    std::snprintf(buf, sizeof buf, "%04u%02u%02u", 1990 + rng() % 35, 1 + rng() % 12,
                  1 + rng() % 28);
    r[0] = buf;
    std::snprintf(buf, sizeof buf, "%02u:%02u", rng() % 24, rng() % 60);
    r[1] = buf;
    std::snprintf(buf, sizeof buf, "%016llu", static_cast<unsigned long long>(rng()) * 1000);
    r[2] = buf;
    std::snprintf(buf, sizeof buf, "file%08x.txt", rng());
    r[3] = buf;
  }

  auto start = std::chrono::steady_clock::now();
  for (int row = 0; row < kRows; ++row) {
    for (int k = 0; k < 4; ++k) {
      SHORT at = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(
          keys[k], LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP(rows[row][k].c_str()))));
      WinSendMsg(keys[k], LM_SETITEMHANDLE, MPFROMSHORT(at), MPFROMLONG(row + 1));
    }
    WinSendMsg(visible, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(" "));
  }
  os2layer::ProcessPendingEvents();
  double insertSeconds = Seconds(start);

  // Scrolling: one screen at a time from the top to the end.
  const int screenRows = 324 / kRowHeight;
  drawRequests = 0;
  int screens = 0;
  start = std::chrono::steady_clock::now();
  for (int top = 0; top < kRows; top += screenRows, ++screens) {
    WinSendMsg(visible, LM_SETTOPINDEX, MPFROMSHORT(top), 0);
    WinUpdateWindow(visible);
  }
  double scrollSeconds = Seconds(start);

  int inserted = 5 * kRows;
  std::printf("insertions:        %d rows into 5 lists (4 sorted) in %.3f s, %.0f rows/s\n",
              inserted, insertSeconds, inserted / insertSeconds);
  std::printf("scrolling:         %d screens, %llu rows painted in %.3f s, %.0f rows/s\n", screens,
              static_cast<unsigned long long>(drawRequests), scrollSeconds,
              drawRequests / scrollSeconds);
  std::printf("rows per screen:   %.2f painted, %d whole rows in sight (+1 in part)\n",
              static_cast<double>(drawRequests) / screens, screenRows);
  WinDestroyWindow(dlg);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);

  double limit =
      std::getenv("BENCH_LISTBOX_LIMIT") ? std::atof(std::getenv("BENCH_LISTBOX_LIMIT")) : 1.0;
  bool ok = true;
  if (insertSeconds > limit) {
    std::fprintf(stderr, "FAIL: the insertions took more than %.2f s\n", limit);
    ok = false;
  }
  if (drawRequests > static_cast<uint64_t>(screens) * (screenRows + 1)) {
    std::fprintf(stderr, "FAIL: scrolling painted rows out of sight\n");
    ok = false;
  }
  return ok ? 0 : 1;
}
