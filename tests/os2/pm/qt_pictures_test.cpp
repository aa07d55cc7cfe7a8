// Controls that show a picture by resource id: icon and bitmap statics and
// mini-icon buttons draw the pointer or bitmap of the dialog's module, never
// the "#n" of their text.
#include <QAbstractButton>
#include <QLabel>

#include "controls_fixture.h"
#include "demo_ids.h"
#include "qt_backend.h"

namespace {

using Pictures = DemoModuleTest;

TEST_F(Pictures, StaticsAndButtonsShowTheModulesPictures) {
  dlg = WinLoadDlg(HWND_DESKTOP, 0, RecordingOwnerProc, hmod, DLG_PICTURES, nullptr);
  ASSERT_NE(dlg, 0u);
  auto label = [this](ULONG id) {
    return qobject_cast<QLabel*>(pmqt::WidgetOf(WinWindowFromID(dlg, id)));
  };
  for (ULONG id : {ID_ICON, ID_BITMAP}) {
    QLabel* l = label(id);
    ASSERT_NE(l, nullptr) << id;
    EXPECT_TRUE(l->text().isEmpty()) << id;
    ASSERT_FALSE(l->pixmap().isNull()) << id;
    // Made smaller to fit the control (60 dialog units are 120 pixels).
    EXPECT_LE(l->pixmap().width(), 120) << id;
  }
  EXPECT_EQ(label(ID_ICON)->pixmap().width(), 32);  // a small pointer keeps its size
  QLabel* none = label(ID_NOICON);
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->pixmap().isNull());
  EXPECT_TRUE(none->text().isEmpty());

  auto* b = qobject_cast<QAbstractButton*>(pmqt::WidgetOf(WinWindowFromID(dlg, ID_MINIICON)));
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(b->icon().isNull());
  EXPECT_TRUE(b->text().isEmpty());
  // The window keeps its text: the program still reads "#501".
  char text[16];
  WinQueryWindowText(WinWindowFromID(dlg, ID_MINIICON), sizeof text, text);
  EXPECT_STREQ(text, "#501");
  // Pressing it reaches the owner like any push button.
  Owner().Clear();
  b->click();
  Pump();
  ASSERT_FALSE(Owner().commands.empty());
  EXPECT_EQ(Owner().commands.back(), ID_MINIICON);
}

}  // namespace
