// The drive buttons of the search dialog and the drive-group panel against
// drive tables of every kind, drive letters typed before the pattern, the
// automatic mapping and the media watch noticing changes while it runs.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "drives/drivebuttons.h"
#include "drives/drives.h"
#include "drives/mediawatch.h"
#include "lang/layout/search_ids.h"
#include "mainwin/delvix_fixture.h"
#include "search/messages.h"
#include "settings/lang_state.h"
#include "settings/settings_store.h"

namespace {

std::vector<ULONG> mediaChanged, mediaGone;
int relayouts = 0;
std::vector<ULONG> reported;

MRESULT RecordingSearchDlg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case UM_MEDIACHANGED:
      mediaChanged.push_back(LONGFROMMP(mp1));
      return 0;
    case UM_MEDIAGONE:
      mediaGone.push_back(LONGFROMMP(mp1));
      return 0;
    case UM_RELAYOUT:
      ++relayouts;
      return 0;
    default:
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}

void RecordReport(HWND, ULONG id) { reported.push_back(id); }

const char kEveryKind[] =
    "A={root}/a,type=diskette;C={root}/c,boot;D={root}/d,type=network;"
    "E={root}/e,type=removable;F={dist},type=fixedremovable;G={root}/g,type=cdrom;"
    "H={root}/h,type=cdrom,media=0;I={root}/i,type=unreadable;J={root}/j,type=removable,media=0;"
    "Z=/";

// The dialogs of the test are never shown, so visibility is the window's own
// style bit.
bool Shown(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE) & WS_VISIBLE; }

class DriveButtonsTest : public DelvixFixture {
 protected:
  void SetUp() override {
    DelvixFixture::SetUp();
    for (const char* d : {"a", "c", "d", "e", "g", "h", "i", "j", "n"}) MakeDir(d);
    LoadEnglish();
    mediaChanged.clear();
    mediaGone.clear();
    relayouts = 0;
    reported.clear();
    DriveErrorReport = RecordReport;
    std::memset(DriveMap, 0, sizeof DriveMap);
    DriveMap[kDriveMapProbeFloppy] = 1;
    classicflg = 0xFF;
    hwndDlg =
        WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, RecordingSearchDlg, langhmod, DLG_SEARCH, nullptr);
    hwndDlg4 =
        WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, langhmod, DLG_DRIVEGROUPS, nullptr);
    ASSERT_NE(hwndDlg, 0u);
    ASSERT_NE(hwndDlg4, 0u);
  }
  void TearDown() override {
    WinDestroyWindow(hwndDlg4);
    WinDestroyWindow(hwndDlg);
    hwndDlg = hwndDlg4 = 0;
    DriveErrorReport = nullptr;
    DelvixFixture::TearDown();
  }

  // Classifies the table, probes media as the watch does and shows the buttons.
  void Setup(const std::string& table) {
    UseSystem(table);
    ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);
    MapDrives();
    CheckMediaPresent(hwndDlg, 0);
    ShowHideDriveButtons(hwndDlg, Drives);
    EnableValidButtons(hwndDlg4);
  }

  // Per present button "L:label/visible enabled checked" as "C:C:/vec".
  std::string Buttons() const {
    std::string out;
    for (ULONG i = 0; i < kDriveCount; ++i) {
      HWND b = WinWindowFromID(hwndDlg, IDB_DRIVE_A + i);
      if (!Shown(b)) continue;
      CHAR label[8] = "";
      WinQueryWindowText(b, sizeof label, label);
      out += std::string(out.empty() ? "" : " ") + label + "/" +
             (WinIsWindowEnabled(b) ? "e" : "-") +
             (WinQueryButtonCheckstate(hwndDlg, IDB_DRIVE_A + i) ? "c" : "-");
    }
    return out;
  }
  std::string Checked() const {
    std::string out;
    for (ULONG i = 0; i < kDriveCount; ++i)
      if (WinQueryButtonCheckstate(hwndDlg, IDB_DRIVE_A + i)) out += static_cast<char>('A' + i);
    return out;
  }
  std::string EnabledGroups() const {
    std::string out;
    for (ULONG id = IDC_GRP_DISKETTE; id <= IDC_GRP_LOCAL; ++id)
      out += WinIsWindowEnabled(WinWindowFromID(hwndDlg4, id)) ? '1' : '0';
    return out;
  }
};

TEST_F(DriveButtonsTest, EveryKindOfDriveIsShownLabelledEnabledAndChecked) {
  Setup(kEveryKind);
  // Removable "^", removable hard device "~", network "*" (which wins);
  // unreadable drives are hidden, drives without a medium disabled; in the
  // classic layout the current drive starts checked.
  EXPECT_EQ(Buttons(), "A^/e- C:/ec D*/e- E~/e- F~/e- G^/e- H^/-- J~/-- Z:/e-");
  // Diskette, CD-ROM (the first one, G, has a disc), network, removable
  // hard device and local disks all have drives to act on.
  EXPECT_EQ(EnabledGroups(), "11111");
}

TEST_F(DriveButtonsTest, GroupBoxesOnlyForDrivesThatCanBeSearched) {
  const struct {
    const char* table;
    const char* groups;  // 628 diskette, 629 CD-ROM, 630 network, 631 removable hard, 632 local
  } cases[] = {
      // Only the first CD-ROM drive counts: G: has no disc, H: has one.
      {"A={root}/a,type=diskette,media=0;C={root}/c,boot;G={root}/g,type=cdrom,media=0;"
       "H={root}/h,type=cdrom;Z=/",
       "00001"},
      {"C={root}/c,boot;D={root}/d,type=network;Z=/", "00101"},
      {"C={root}/c,boot;E={root}/e,type=removable;Z=/", "00011"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    Setup(c.table);
    EXPECT_EQ(EnabledGroups(), c.groups);
  }
}

TEST_F(DriveButtonsTest, DriveLettersBeforeThePattern) {
  Setup(kEveryKind);
  const struct {
    const char* text;
    LONG result;
    const char* rest;
    const char* checked;
    bool allButton;
    bool givenShown;
  } cases[] = {
      {"cd:*.txt", 1, "*.txt", "CD", false, true},
      {"*c:*.txt", 1, "*.txt", "ADEFGIZ", true, false},  // all with a medium but C:
      {"c:*.txt;*.doc", 1, "*.txt;*.doc", "C", false, true},
      {"h:\\OS2\\*.INI", 1, "\\OS2\\*.INI", "H", false, true},
      {"c?:x", 1, "x", "C", false, true},  // other characters select nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CHAR text[129];
    std::strcpy(text, c.text);
    EXPECT_EQ(DrivesSpecified(text, hwndDlg), c.result);
    EXPECT_STREQ(text, c.rest);
    EXPECT_EQ(Checked(), c.checked);
    EXPECT_EQ(WinQueryButtonCheckstate(hwndDlg, IDB_DRIVES_ALL) != 0, c.allButton);
    EXPECT_EQ(Shown(WinWindowFromID(hwndDlg4, IDC_GRP_GIVEN)), c.givenShown);
  }
  // A drive without a medium is selected but stays disabled.
  EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(hwndDlg, IDB_DRIVE_A + 7)));
  EXPECT_TRUE(reported.empty());
}

TEST_F(DriveButtonsTest, NoColonOrTwoColonsChangeNothing) {
  Setup(kEveryKind);
  CHAR plain[] = "*.txt";
  EXPECT_EQ(DrivesSpecified(plain, hwndDlg), 0);
  EXPECT_STREQ(plain, "*.txt");
  EXPECT_EQ(Checked(), "C");

  CHAR twice[] = "c:d:*.txt";
  EXPECT_EQ(DrivesSpecified(twice, hwndDlg), -1);
  EXPECT_STREQ(twice, "c:d:*.txt");
  EXPECT_EQ(Checked(), "C");
  EXPECT_EQ(reported, std::vector<ULONG>{1072});
}

TEST_F(DriveButtonsTest, GroupBoxesSelectTheirDrives) {
  Setup(kEveryKind);
  // The test's panel runs the default procedure (DlgProc4 would start a
  // media watch), so its clicks go to DlgProc4 directly.
  auto panelClick = [&](ULONG id, USHORT state) {
    (void)WinCheckButton(hwndDlg4, id, state);
    DlgProc4(hwndDlg4, WM_CONTROL, MPFROM2SHORT(id, BN_CLICKED), 0);
  };
  for (ULONG i = 0; i < kDriveCount; ++i) (void)WinCheckButton(hwndDlg, IDB_DRIVE_A + i, 0);
  panelClick(IDC_GRP_NETWORK, 1);
  EXPECT_EQ(Checked(), "D");
  panelClick(IDC_GRP_CDROM, 1);
  EXPECT_EQ(Checked(), "DGH");
  panelClick(IDC_GRP_LOCAL, 1);  // I: (unreadable) is not removable, so it counts as local
  EXPECT_EQ(Checked(), "CDGHIZ");
  panelClick(IDC_GRP_NETWORK, 0);
  EXPECT_EQ(Checked(), "CGHIZ");

  // CheckNonClassicButtons starts from nothing and re-applies the ticks.
  (void)WinCheckButton(hwndDlg, IDB_DRIVE_A + 4, 1);
  CheckNonClassicButtons(hwndDlg4);  // the default procedure ignores the clicks it sends
  EXPECT_EQ(Checked(), "");

  panelClick(IDC_GRP_ALL, 1);
  EXPECT_EQ(Checked(), "ACDEFGHIJZ");
  EXPECT_FALSE(Shown(WinWindowFromID(hwndDlg4, IDC_GRP_LOCAL)));
  panelClick(IDC_GRP_ALL, 0);
  EXPECT_EQ(Checked(), "");
  EXPECT_TRUE(Shown(WinWindowFromID(hwndDlg4, IDC_GRP_LOCAL)));
}

TEST_F(DriveButtonsTest, AutomaticMappingByDriveType) {
  Setup(kEveryKind);
  for (ULONG i = 0; i < 26; ++i) DriveMap[i] = 1;
  DriveMap['I' - 'A'] = 3;
  for (char c : std::string("CDEFGI")) (void)WinCheckButton(hwndDlg, IDB_DRIVE_A + (c - 'A'), 1);

  DriveMap[kDriveMapRebuild] = 0;
  EXPECT_EQ(CalculateDriveMapping(hwndDlg), 1u);
  EXPECT_EQ(DriveMap['D' - 'A'], 1);  // the user's mapping stays

  DriveMap[kDriveMapRebuild] = 1;
  EXPECT_EQ(CalculateDriveMapping(hwndDlg), 0u);
  // Hard disk 2, network 4, removable 1, removable hard device 3, CD-ROM 1;
  // an unreadable drive keeps its thread; unselected drives get none.
  const struct {
    char drive;
    BYTE thread;
  } expected[] = {{'A', 0}, {'C', 2}, {'D', 4}, {'E', 1}, {'F', 3},
                  {'G', 1}, {'H', 0}, {'I', 3}, {'Z', 0}};
  for (const auto& e : expected) EXPECT_EQ(DriveMap[e.drive - 'A'], e.thread) << e.drive;

  RestoreMapping();
  for (ULONG i = 0; i < 26; ++i) EXPECT_EQ(DriveMap[i], i == 'I' - 'A' ? 3 : 1) << i;

  // A start abandoned before the mapping (a refused pattern) saved nothing:
  // its completion restores nothing, neither the old copy nor zeros.
  DriveMap['C' - 'A'] = 4;
  DriveMap[kDriveMapSpread] = 1;
  RestoreMapping();
  EXPECT_EQ(DriveMap['C' - 'A'], 4);
  EXPECT_EQ(DriveMap[kDriveMapSpread], 1);
}

TEST_F(DriveButtonsTest, MediaWatchNoticesChangesWhileItRuns) {
  Setup("C={root}/c,boot;G={root}/g,type=cdrom;Z=/");
  checkdone = 0;
  _beginthread(CheckMediaPresentThread, nullptr, 4096,
               reinterpret_cast<void*>(static_cast<uintptr_t>(hwndDlg4)));
  ASSERT_TRUE(Pump([] { return hwndMdp != 0; }));
  auto check = [&](LONG afterSearch) {
    checkdone = 0;
    WinPostMsg(hwndMdp, UM_CHECKMEDIA, 0, MPFROMLONG(afterSearch));
    return Pump([] { return checkdone != 0; });
  };

  ASSERT_TRUE(check(0));
  EXPECT_TRUE(Pump([] { return relayouts == 1; }));  // the first check maps the drives
  EXPECT_TRUE(mediaChanged.empty());

  // The disc is taken out during a search: the next check after it says so.
  UseSystem("C={root}/c,boot;G={root}/g,type=cdrom,media=0;Z=/");
  ASSERT_TRUE(check(1));
  ASSERT_TRUE(Pump([] { return !mediaGone.empty(); }));
  EXPECT_EQ(mediaChanged, std::vector<ULONG>{1u << 6});
  EXPECT_EQ(mediaGone, std::vector<ULONG>{1u << 6});
  EXPECT_TRUE(Drives[6] & DRIVE_NO_MEDIUM);

  // A network drive is attached: mapped again, its button shown with "*".
  UseSystem("C={root}/c,boot;G={root}/g,type=cdrom,media=0;N={root}/n,type=network;Z=/");
  ASSERT_TRUE(check(0));
  EXPECT_TRUE(Pump([] { return relayouts == 2; }));
  HWND n = WinWindowFromID(hwndDlg, IDB_DRIVE_A + 13);
  CHAR label[8] = "";
  WinQueryWindowText(n, sizeof label, label);
  EXPECT_STREQ(label, "N*");
  EXPECT_TRUE(Shown(n));

  WinPostMsg(hwndMdp, WM_QUIT, 0, 0);
  EXPECT_TRUE(Pump([] { return hwndMdp == 0; }));
}

}  // namespace
