// Device probes per drive kind: attached file system, disk requests, the
// CD-ROM driver, direct drive opens, the device configuration, volume data.
#include <cstring>

#include "os2/fixture.h"

namespace {

// Checks how the OS/2 device calls answer for the drive kinds that a UseDrives string describes.
// The Devices fixture sets up one string for the tests, and some tests replace it midway to see
// the answers follow. FsdName and DiskRequest wrap the two probes that the per-kind table runs.
// FsdName reads two strings packed behind an 8-byte header: the drive, then the file system name,
// so for "C:" the second starts at 8 + 2 + 1 = 11.
std::string FsdName(const char* drive) {
  BYTE buffer[792];
  ULONG len = sizeof buffer;
  if (DosQueryFSAttach(drive, 0, FSAIL_QUERYNAME, reinterpret_cast<PFSQBUFFER2>(buffer), &len))
    return "<error>";
  auto* q = reinterpret_cast<PFSQBUFFER2>(buffer);
  EXPECT_STREQ(reinterpret_cast<char*>(buffer) + 8, drive);
  return reinterpret_cast<char*>(buffer) + 8 + q->cbName + 1;
}

// {command, drive index} as the disk requests take it.
APIRET DiskRequest(char letter, ULONG function, BYTE* data, ULONG size) {
  // The drive goes in as a zero-based index, so 'C' becomes 2; the letter must be upper case. No
  // handle is opened: -1 stands in its place and the index alone picks the drive.
  BYTE parm[2] = {0, static_cast<BYTE>(letter - 'A')};
  ULONG parmLen = sizeof parm, dataLen = size;
  return DosDevIOCtl(static_cast<HFILE>(-1), IOCTL_DISK, function, parm, sizeof parm, &parmLen,
                     data, size, &dataLen);
}

}  // namespace

class Devices : public LayerFixture {
 protected:
  // B: and Q: stay undefined, and the tests use Q: as the unknown drive. E: and J: have no medium.
  // The label of C: has 13 characters, two more than a volume label can hold.
  void SetUp() override {
    LayerFixture::SetUp();
    UseDrives(
        "A={root}/d,type=diskette;C={root}/c,boot,label=SYSTEMDRIVE12;D={root}/d,type=cdrom;"
        "E={root}/d,type=cdrom,media=0;F={root}/d,type=network;G={root}/d,type=removable;"
        "H={root}/d,type=fixedremovable;I={root}/d,type=unreadable;J={root}/"
        "d,type=removable,media=0");
  }
};

// A network drive has a file system name but refuses both disk requests, so the zeros in its row
// are never compared.
TEST_F(Devices, EachKindAnswersAsItsDevice) {
  struct Case {
    char letter;
    const char* fsd;
    APIRET removableRc;
    BYTE fixed;
    USHORT attr;
  } cases[] = {
      {'A', "FAT", NO_ERROR, 0, DEVATTR_CHANGELINE},
      {'C', "JFS", NO_ERROR, 1, DEVATTR_NONREMOVABLE},
      {'D', "CDFS", NO_ERROR, 0, DEVATTR_CHANGELINE},
      {'F', "LAN", ERROR_NOT_SUPPORTED, 0, 0},
      {'G', "JFS", NO_ERROR, 0, DEVATTR_CHANGELINE},
      {'H', "JFS", NO_ERROR, 1, DEVATTR_NONREMOVABLE | DEVATTR_PARTITIONALREMOVABLE},
      {'I', "RAW", NO_ERROR, 1, DEVATTR_NONREMOVABLE},
  };
  for (auto& c : cases) {
    char drive[3] = {c.letter, ':', 0};
    EXPECT_EQ(FsdName(drive), c.fsd) << drive;
    // Starts as neither 0 nor 1, so a request that succeeds without writing its answer fails the
    // comparison below.
    BYTE fixed = 0xEE;
    EXPECT_EQ(DiskRequest(c.letter, DSK_BLOCKREMOVABLE, &fixed, 1), c.removableRc) << drive;
    BYTE bpb[42] = {};
    EXPECT_EQ(DiskRequest(c.letter, DSK_GETDEVICEPARAMS, bpb, sizeof bpb), c.removableRc) << drive;
    if (c.removableRc) continue;
    EXPECT_EQ(fixed, c.fixed) << drive;
    USHORT attr;
    // The attribute word lies at byte 34 of the 42-byte answer and is copied out bytewise.
    std::memcpy(&attr, bpb + 34, 2);
    EXPECT_EQ(attr, c.attr) << drive;
  }
  BYTE byte;
  EXPECT_EQ(DiskRequest('Q', DSK_BLOCKREMOVABLE, &byte, 1), ERROR_INVALID_DRIVE);
  EXPECT_EQ(FsdName("Q:"), "<error>");
}

TEST_F(Devices, CdromDriverReportsTheRunOfCdromDrives) {
  HFILE h = 0;
  ULONG action;
  ASSERT_EQ(DosOpen("CD-ROM2$", &h, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, nullptr),
            NO_ERROR);
  // The driver answers with two words: the number of CD-ROM drives and the index of the first. E:
  // counts although it holds no disc.
  USHORT answer[2] = {};
  ULONG len = sizeof answer;
  ASSERT_EQ(DosDevIOCtl(h, IOCTL_CDROMDISK2, CDROMDISK2_DRIVELETTERS, nullptr, 0, nullptr, answer,
                        sizeof answer, &len),
            NO_ERROR);
  EXPECT_EQ(answer[0], 2);  // D: and E:
  EXPECT_EQ(answer[1], 3);  // 0 = A:
  EXPECT_EQ(DosClose(h), NO_ERROR);

  // Without a CD-ROM drive in the configuration the driver itself cannot be opened.
  UseDrives("C={root}/c,boot");
  EXPECT_NE(DosOpen("CD-ROM2$", &h, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, nullptr),
            NO_ERROR);
}

// An empty CD-ROM drive still opens and tells of the missing disc only in its status, while an
// empty removable drive already fails the open. C: opens too but rejects the CD-ROM category,
// which is how a caller can tell the kinds apart.
TEST_F(Devices, DirectDriveOpenTellsWhetherADiscIsIn) {
  struct Case {
    const char* drive;
    APIRET openRc;
    APIRET statusRc;
    ULONG status;
  } cases[] = {
      {"D:", NO_ERROR, NO_ERROR, 0},
      {"E:", NO_ERROR, NO_ERROR, CDSTATUS_NO_DISC},
      {"C:", NO_ERROR, ERROR_INVALID_CATEGORY, 0},
      {"J:", ERROR_NOT_READY, 0, 0},
      {"Q:", ERROR_INVALID_DRIVE, 0, 0},
  };
  for (auto& c : cases) {
    HFILE h = 0;
    ULONG action;
    APIRET rc = DosOpen(c.drive, &h, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                        OPEN_FLAGS_DASD | OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE, nullptr);
    EXPECT_EQ(rc, c.openRc) << c.drive;
    // A refused open gives no handle to query or close.
    if (rc) continue;
    ULONG status = 0xFFFF, parmLen = 4, dataLen = 4;
    EXPECT_EQ(DosDevIOCtl(h, IOCTL_CDROMDISK, CDROMDISK_DEVICESTATUS, const_cast<char*>("CD01"), 4,
                          &parmLen, &status, 4, &dataLen),
              c.statusRc)
        << c.drive;
    if (c.statusRc == NO_ERROR) {
      // Only the no-disc bit is compared, so other status bits may differ.
      EXPECT_EQ(status & CDSTATUS_NO_DISC, c.status) << c.drive;
    }
    EXPECT_EQ(DosClose(h), NO_ERROR);
  }
}

TEST_F(Devices, DisketteCountAndVolumeData) {
  // Starts at 0xFF so that a count left unwritten cannot match. The removable drives G: and J: do
  // not count as diskettes.
  BYTE count = 0xFF;
  ASSERT_EQ(DosDevConfig(&count, DEVINFO_FLOPPY), NO_ERROR);
  EXPECT_EQ(count, 1);
  UseDrives("A={root}/d,type=diskette;B={root}/d,type=diskette;C={root}/c,boot");
  ASSERT_EQ(DosDevConfig(&count, DEVINFO_FLOPPY), NO_ERROR);
  EXPECT_EQ(count, 2);
  UseDrives(
      "C={root}/c,boot,label=SYSTEMDRIVE12;E={root}/d,type=cdrom,media=0;I={root}/"
      "d,type=unreadable");
  ASSERT_EQ(DosDevConfig(&count, DEVINFO_FLOPPY), NO_ERROR);
  EXPECT_EQ(count, 0);

  FSINFO info;
  // The size is 4 bytes of serial number, 1 of label length and 12 for the label with its NUL; the
  // 16-byte query below is one short of it.
  static_assert(sizeof info == 17);
  ASSERT_EQ(DosQueryFSInfo(3, FSIL_VOLSER, &info, sizeof info), NO_ERROR);
  EXPECT_EQ(info.vol.cch, 11);  // cut to the label's 11 characters
  EXPECT_STREQ(info.vol.szVolLabel, "SYSTEMDRIVE");
  // Drives are numbered from 1 for A:, so 5 is the empty E:, 9 the unreadable I: and 17 the
  // undefined Q:. Each fails with its own error code.
  EXPECT_EQ(DosQueryFSInfo(5, FSIL_VOLSER, &info, sizeof info), ERROR_NOT_READY);
  EXPECT_EQ(DosQueryFSInfo(9, FSIL_VOLSER, &info, sizeof info), ERROR_NOT_DOS_DISK);
  EXPECT_EQ(DosQueryFSInfo(17, FSIL_VOLSER, &info, sizeof info), ERROR_INVALID_DRIVE);
  EXPECT_EQ(DosQueryFSInfo(3, FSIL_VOLSER, &info, 16), ERROR_BUFFER_OVERFLOW);
  FSALLOCATE alloc;
  ASSERT_EQ(DosQueryFSInfo(3, FSIL_ALLOC, &alloc, sizeof alloc), NO_ERROR);
  EXPECT_GT(alloc.cUnit, 0u);
}
