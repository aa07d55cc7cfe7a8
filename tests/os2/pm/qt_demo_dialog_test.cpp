// The demo dialog from a compiled resource module: one control of each
// kind, loaded with WinLoadDlg, filled, checked item by item and rendered
// to tests/artifacts/demo_dialog.png for a person to look at.
#include <QImage>
#include <filesystem>

#include "controls_fixture.h"
#include "demo_ids.h"

namespace {

using DemoDialog = DemoModuleTest;

TEST_F(DemoDialog, LoadsFromTheModuleAndRenders) {
  dlg = WinLoadDlg(HWND_DESKTOP, 0, RecordingOwnerProc, hmod, DLG_DEMO, nullptr);
  ASSERT_NE(dlg, 0u);
  struct Item {
    USHORT id;
    const char* cls;
    const char* text;
    LONG x, y, cx, cy;  // pixels, origin bottom left (2 pixels per dialog unit)
  } items[] = {
      {ID_LABEL, WC_STATIC, "~Name:", 12, 344, 80, 20},
      {ID_ENTRY, WC_ENTRYFIELD, "readme.txt", 100, 344, 220, 20},
      {ID_COMBO, WC_COMBOBOX, "", 340, 220, 240, 144},
      {ID_LIST, WC_LISTBOX, "", 12, 124, 300, 200},
      {ID_CHECK, WC_BUTTON, "~Check", 340, 224, 120, 20},
      {ID_TRISTATE, WC_BUTTON, "~Three state", 340, 152, 124, 20},
      {ID_SPIN, WC_SPINBUTTON, "0", 340, 120, 120, 24},
      {ID_SCROLL, WC_SCROLLBAR, "", 564, 48, 20, 280},
      {ID_BOOK, WC_NOTEBOOK, "", 12, 44, 300, 72},
      {ID_RECT, WC_STATIC, "", 490, 200, 56, 40},
      {DID_OK, WC_BUTTON, "OK", 340, 8, 100, 28},
  };
  for (const auto& i : items) {
    HWND h = WinWindowFromID(dlg, i.id);
    ASSERT_NE(h, 0u) << i.id;
    char cls[16], text[32];
    WinQueryClassName(h, sizeof cls, cls);
    EXPECT_STREQ(cls, i.cls) << i.id;
    WinQueryWindowText(h, sizeof text, text);
    EXPECT_STREQ(text, i.text) << i.id;
    SWP swp;
    WinQueryWindowPos(h, &swp);
    EXPECT_EQ((std::vector<LONG>{swp.x, swp.y, swp.cx, swp.cy}),
              (std::vector<LONG>{i.x, i.y, i.cx, i.cy}))
        << i.id;
  }

  // Fill the controls as a program would.
  HWND list = WinWindowFromID(dlg, ID_LIST);
  for (const char* t : {"CONFIG.SYS", "autoexec.bat", "readme.txt", "Delvix.ini"})
    WinInsertLboxItem(list, LIT_SORTASCENDING, t);
  WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(1), MPFROMLONG(TRUE));
  HWND combo = WinWindowFromID(dlg, ID_COMBO);
  for (const char* t : {"*.txt", "*.ini"}) WinInsertLboxItem(combo, LIT_SORTASCENDING, t);
  WinSetWindowText(combo, "*.txt");
  (void)WinCheckButton(dlg, ID_CHECK, 1);
  (void)WinCheckButton(dlg, ID_RADIO1, 1);
  (void)WinCheckButton(dlg, ID_TRISTATE, 2);
  HWND spin = WinWindowFromID(dlg, ID_SPIN);
  WinSendMsg(spin, SPBM_SETLIMITS, MPFROMLONG(32765), MPFROMLONG(1));
  WinSendMsg(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(22000), 0);
  WinSendDlgItemMsg(dlg, ID_SCROLL, SBM_SETSCROLLBAR, MPFROMSHORT(30), MPFROM2SHORT(0, 100));
  HWND book = WinWindowFromID(dlg, ID_BOOK);
  for (const char* tab : {"~Drives", "~Programs", "~Options"}) {
    ULONG page = LONGFROMMR(
        WinSendMsg(book, BKM_INSERTPAGE, 0, MPFROM2SHORT(BKA_MAJOR | BKA_STATUSTEXTON, BKA_LAST)));
    WinSendMsg(book, BKM_SETTABTEXT, MPFROMLONG(page), MPFROMP(tab));
    WinSendMsg(book, BKM_SETSTATUSLINETEXT, MPFROMLONG(page), MPFROMP("Page 1 of 3"));
  }
  Pump();

  std::filesystem::create_directories(DELVIX_TEST_ARTIFACTS);
  std::string png = std::string(DELVIX_TEST_ARTIFACTS) + "/demo_dialog.png";
  ASSERT_TRUE(os2layer::SaveWindowPng(dlg, png));
  QImage image(QString::fromStdString(png));
  ASSERT_FALSE(image.isNull());
  ASSERT_EQ(image.size(), QSize(600, 380));
  auto pixel = [&](LONG x, LONG y) { return image.pixel(x, 379 - y) & 0xFFFFFF; };  // PM y
  EXPECT_EQ(pixel(596, 370), 0xCCCCCCu);  // the dialog's background
  EXPECT_EQ(pixel(518, 220), 0x000000u);  // inside the foreground rectangle
  EXPECT_EQ(pixel(290, 310), 0xFFFFFFu);  // the list's white, right of its texts
  // The selected list row (the second, "CONFIG.SYS") is highlighted.
  int dark = 0;
  for (LONG y = 124; y < 324; ++y)
    dark += qBlue(image.pixel(290, 379 - y)) > 100 && qRed(image.pixel(290, 379 - y)) < 60;
  EXPECT_GT(dark, 8);
}

}  // namespace
