/*
 * Checks which globals LoadIniDefaults overwrites and which it leaves alone. The tests put known
 * values into the globals first, call it once and compare afterwards, so a kept value can be told
 * from a default.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drives/drives.h"
#include "settings/settings_file.h"

namespace {

TEST(LoadIniDefaultsTest, DriveMapFollowsTheDriveKinds) {
  std::memset(Drives, 0, sizeof Drives);
  Drives[2] = DRIVE_PRESENT | DRIVE_CURRENT;    // plain local disk, current
  Drives[3] = DRIVE_PRESENT;                    // plain local disk
  Drives[4] = DRIVE_PRESENT | DRIVE_REMOVABLE;  // removable medium
  Drives[5] = DRIVE_PRESENT | DRIVE_NOT_DOS_DISK;
  Drives[6] = DRIVE_PRESENT | DRIVE_NETWORK;
  LoadIniDefaults();
  // Slots 2 and 3, present and at most current, map to 1. Removable, non-DOS, network and absent
  // drives map to 2.
  const BYTE expected[kDriveMapSize] = {2, 2, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                                        2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
  EXPECT_EQ(0, std::memcmp(DriveMap, expected, sizeof expected));
}

TEST(LoadIniDefaultsTest, SetsTheDocumentedValues) {
  // The column positions are multiples of the character width: with 9 they are 13.5 * 9 = 121.5,
  // 20 * 9 = 180 and 28 * 9 = 252.
  cxChar = 9;
  std::strcpy(szEditorName, "vi");
  std::strcpy(OutputDir, "D:\\KEEP");
  usMaxRecs = 1234;
  LoadIniDefaults();
  EXPECT_EQ(ColPos[0], 121);  // 121.5 truncated
  EXPECT_EQ(ColPos[1], 180);
  EXPECT_EQ(ColPos[2], 252);
  EXPECT_EQ((std::vector<BYTE>{animationflg, caseflg, autolangflg, keepdateflg, classicflg}),
            (std::vector<BYTE>{1, 1, 1, 1, 0}));
  for (BYTE shown : ColumnActive) EXPECT_EQ(shown, 0xFF);
  EXPECT_STREQ(SelectLang, "en");
  EXPECT_STREQ(szEditorName, "e.exe");
  EXPECT_STREQ(szZipPath, "zip.exe");
  EXPECT_STREQ(szUnZipPath, "unzip.exe");
  EXPECT_STREQ(OutputDir, "D:\\KEEP");  // has no default
  EXPECT_EQ(usMaxRecs, 1234);           // not a default either
  EXPECT_EQ(FileNameHistoryCount, 0u);
  // " (none)" is the fixed slot and the one entry that the next write stores.
  ASSERT_EQ(FileTextHistoryCount, 2u);
  EXPECT_STREQ(FileTextHistory[0], " (none)");
  EXPECT_STREQ(FileTextHistory[1], " (none)");
}

}  // namespace
