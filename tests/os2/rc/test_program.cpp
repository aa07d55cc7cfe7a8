// Resources compiled into the program itself: module handle 0.
#include <os2.h>
#include <templates.h>

#include "os2/fixture.h"

namespace {

TEST(ProgramResources, AreFoundWithModuleHandleZero) {
  char buf[16];
  EXPECT_EQ(WinLoadString(0, 0, 28, sizeof buf, buf), 5);
  EXPECT_STREQ(buf, "Retry");
  EXPECT_EQ(WinLoadString(0, 0, 29, sizeof buf, buf), 0);

  os2res::DlgTemplate dlg;
  ASSERT_TRUE(os2res::LoadDialogTemplate(0, 26, dlg));
  EXPECT_EQ(dlg.frame.text, "Check");
  // A DIALOG without a style gets the dialog border.
  EXPECT_EQ(dlg.frame.style, ULONG(FS_DLGBORDER | WS_SAVEBITS));
  ASSERT_EQ(dlg.frame.children.size(), 1u);
  EXPECT_EQ(dlg.frame.children[0].text, "Retry");
  EXPECT_EQ(dlg.frame.children[0].id, 28);
}

}  // namespace
