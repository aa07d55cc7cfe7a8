#include <cstring>
#include <string>

#include "drives/drives.h"
#include "os2/fixture.h"
#include "settings/settings_store.h"

namespace {

// Drives and DriveTypes of the letters in the drive table as "L=bits/T"
// entries, e.g. "C=21/H D=89/N".
std::string Classification() {
  std::string out;
  char entry[16];
  for (ULONG i = 0; i < kDriveCount; ++i) {
    if (Drives[i] == 0) continue;
    std::snprintf(entry, sizeof entry, "%s%c=%02X/%c", out.empty() ? "" : " ",
                  static_cast<char>('A' + i), Drives[i], DriveTypes[i]);
    out += entry;
  }
  return out;
}

class DrivesTest : public LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    for (const char* dir : {"a", "b", "e", "f", "g", "h", "i", "j"}) MakeDir(dir);
    DriveMap[kDriveMapProbeFloppy] = 2;
  }
  // A table with the host root as Z: so that no drive is added behind it.
  void Use(const std::string& table) { UseDrives(table + ";Z=/"); }
};

TEST_F(DrivesTest, EveryKindOfDrive) {
  Use("A={root}/a,type=diskette;B={root}/b,type=diskette;C={root}/c,boot;"
      "D={root}/d,type=network;E={root}/e,type=removable;F={root}/f,type=fixedremovable;"
      "G={root}/g,type=cdrom;H={root}/h,type=cdrom,media=0;I={root}/i,type=unreadable;"
      "J={root}/j,type=removable,media=0");
  ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);
  MapDrives();
  // A network drive whose device probe fails stays 'N'; a removable medium
  // on a removable device is 'F'; CD-ROMs are exactly 0x51.
  EXPECT_EQ(Classification(),
            "A=11/F B=11/F C=21/H D=89/N E=91/F F=81/U G=51/C H=51/C I=03/D J=91/F Z=01/H");

  EXPECT_EQ(IsLanDrive('D'), 1u);
  EXPECT_EQ(IsLanDrive('C'), 0u);
  EXPECT_EQ(IsLanDrive('Q'), 0u);  // no such drive
  EXPECT_EQ(CheckOS2FS('I'), 0u);
  EXPECT_EQ(CheckOS2FS('C'), 1u);
  // Only an unreadable medium counts: a missing root, an empty drive and an
  // unknown letter are left to the search to report.
  for (CHAR letter : {'i', 'D', 'J', 'H', 'Q'})
    EXPECT_EQ(CheckOS2FS(letter), letter == 'i' ? 0u : 1u) << letter;
  EXPECT_EQ(GetCDROMDrives(), 2u);
  EXPECT_EQ(FirstCDROMDrive(), 'G');
  EXPECT_EQ(IsRemoveableDevice(3), ERROR_NOT_SUPPORTED);  // the failure code itself
}

TEST_F(DrivesTest, CdromLosesTheCurrentDiskBit) {
  Use("C={root}/c,boot;D={root}/d,type=cdrom");
  ASSERT_EQ(DosSetDefaultDisk(4), NO_ERROR);
  MapDrives();
  EXPECT_EQ(Classification(), "C=01/H D=51/C Z=01/H");
}

TEST_F(DrivesTest, NoCdromDriver) {
  Use("C={root}/c,boot");
  ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);
  MapDrives();
  EXPECT_EQ(GetCDROMDrives(), 0u);
  EXPECT_EQ(Classification(), "C=21/H Z=01/H");
}

// The number of diskette drives the system declares decides whether A: and B:
// stay; A: and B: are never network drives or removable hard devices.
TEST_F(DrivesTest, DisketteRules) {
  const struct {
    const char* ab;
    const char* expected;
  } cases[] = {
      {"A={root}/a,type=diskette;B={root}/b,type=diskette", "A=11/F B=11/F C=21/H"},
      {"A={root}/a,type=diskette;B={root}/b", "A=11/F C=21/H"},
      {"A={root}/a;B={root}/b,type=removable", "C=21/H"},
      {"A={root}/a,type=network;B={root}/b,type=diskette", "A=11/F C=21/H"},
      {"A={root}/a,type=fixedremovable;B={root}/b,type=diskette", "A=11/F C=21/H"},
  };
  for (const auto& c : cases) {
    Use(std::string(c.ab) + ";C={root}/c,boot");
    ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);
    MapDrives();
    EXPECT_EQ(Classification(), std::string(c.expected) + " Z=01/H") << c.ab;
  }
}

TEST_F(DrivesTest, TypesOfAbsentDrivesAreKept) {
  Use("C={root}/c,boot;D={root}/d,type=network");
  MapDrives();
  ASSERT_EQ(DriveTypes[3], 'N');
  Use("C={root}/c,boot");
  MapDrives();
  EXPECT_EQ(Drives[3], 0);
  EXPECT_EQ(DriveTypes[3], 'N');
}

TEST_F(DrivesTest, BootDriveOfTheTable) {
  Use("C={root}/c;D={root}/d,boot");
  EXPECT_EQ(GetBootDrive(), 'D');
}

TEST(DriveTypesTest, LaterRulesWin) {
  const struct {
    BYTE bits;
    CHAR type;
  } cases[] = {
      {0x01, 'H'}, {0x21, 'H'}, {0x03, 'D'}, {0x83, 'U'}, {0x93, 'F'},
      {0x53, 'C'}, {0xD1, 'C'}, {0x89, 'N'}, {0x59, 'N'}, {0x05, 'H'},
  };
  for (const auto& c : cases) {
    std::memset(Drives, 0, sizeof Drives);
    std::memset(DriveTypes, '?', sizeof DriveTypes);
    Drives[2] = c.bits;
    MapDrivesToTypes();
    EXPECT_EQ(DriveTypes[2], c.type) << std::hex << int{c.bits};
    EXPECT_EQ(DriveTypes[3], '?');
  }
}

}  // namespace
