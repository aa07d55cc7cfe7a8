// Device probes answered from the drive table: attached file systems, volume
// labels, the disk and CD-ROM device requests and the device configuration.
#include "devices.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstring>

#include "config.h"

namespace {

using os2layer::DriveInfo;
using os2layer::DriveKind;

// Maps a disk number to its table entry: 0 is the current drive and 1 to 26 are A to Z, so 3 gives
// C. A larger number, or a letter not in the table, gives null.
const DriveInfo* DriveOfNumber(ULONG disknum) {
  char letter;
  if (disknum == 0) {
    std::lock_guard lock(os2dos::StateMutex());
    letter = os2dos::State().currentDrive;
  } else if (disknum <= 26) {
    letter = static_cast<char>('A' + disknum - 1);
  } else {
    return nullptr;
  }
  return os2layer::FindDrive(letter);
}

// FixedRemovable does not count here, so DSK_BLOCKREMOVABLE reports it as fixed; its device
// parameters carry a separate attribute bit instead.
bool IsRemovableKind(DriveKind k) {
  return k == DriveKind::Removable || k == DriveKind::CdRom || k == DriveKind::Diskette;
}

// CD-ROM drives as the CD-ROM driver reports them: the first one and the run
// of consecutive CD-ROM letters after it (the driver's answer has no room for
// gaps, so a CD-ROM drive after a gap is not reported).
void CdromRun(USHORT& count, USHORT& first) {
  count = 0;
  first = 0;
  char expect = 0;
  // The run relies on the table being ordered by letter. With CD-ROM drives E, F and H, E sets
  // first to 4, F brings count to 2, and H differs from the expected G and ends the loop.
  for (auto& d : os2layer::DriveTable()) {
    if (d.kind != DriveKind::CdRom) continue;
    if (count == 0) {
      first = static_cast<USHORT>(d.letter - 'A');
      expect = d.letter;
    }
    if (d.letter != expect) break;
    ++count;
    ++expect;
  }
}

// The name follows from the drive kind alone, not from the host's file system type: Local,
// Removable and FixedRemovable reach the default and report JFS.
std::string FsdName(const DriveInfo& d) {
  switch (d.kind) {
    case DriveKind::Network:
      return "LAN";
    case DriveKind::CdRom:
      return "CDFS";
    case DriveKind::Diskette:
      return "FAT";
    case DriveKind::Unreadable:
      return "RAW";
    default:
      return "JFS";
  }
}

APIRET WriteOut(PVOID pData, ULONG cbMax, PULONG pcb, const void* src, ULONG n) {
  // The needed size is stored before the buffer is checked, so a caller that gets
  // ERROR_BUFFER_OVERFLOW still learns how much room to provide. Nothing is copied in part.
  if (pcb) *pcb = n;
  if (!pData || cbMax < n) return ERROR_BUFFER_OVERFLOW;
  std::memcpy(pData, src, n);
  return NO_ERROR;
}

// Disk requests carry {command, drive index} in their parameter packet.
APIRET DiskRequest(ULONG function, PVOID pParams, ULONG cbParm, PVOID pData, ULONG cbData,
                   PULONG pcbData) {
  if (!pParams || cbParm < 2) return ERROR_INVALID_PARAMETER;
  unsigned index = static_cast<const BYTE*>(pParams)[1];
  // The index counts from 0, unlike the disk numbers of DriveOfNumber: C is 2 here and 3 there.
  const DriveInfo* d = index < 26 ? os2layer::FindDrive(static_cast<char>('A' + index)) : nullptr;
  if (!d) return ERROR_INVALID_DRIVE;
  if (d->kind == DriveKind::Network) return ERROR_NOT_SUPPORTED;  // no block device behind it
  if (function == DSK_BLOCKREMOVABLE) {
    // The answer is inverted: 0 means removable, 1 means fixed.
    BYTE fixed = IsRemovableKind(d->kind) ? 0 : 1;
    return WriteOut(pData, cbData, pcbData, &fixed, 1);
  }
  if (function == DSK_GETDEVICEPARAMS) {
    // Bytes not set below stay zero. The two-byte fields go in through memcpy because a byte array
    // promises no USHORT alignment, and offset 31 is odd.
    BYTE bpb[42] = {};
    USHORT bytesPerSector = d->kind == DriveKind::CdRom ? 2048 : 512;
    std::memcpy(bpb, &bytesPerSector, 2);
    bpb[2] = 8;  // sectors per cluster
    USHORT cylinders = 1024;
    std::memcpy(bpb + 31, &cylinders, 2);
    bpb[33] = d->kind == DriveKind::Diskette ? 7 : d->kind == DriveKind::CdRom ? 8 : 5;
    USHORT attr = 0;
    switch (d->kind) {
      case DriveKind::Local:
      case DriveKind::Unreadable:
        attr = DEVATTR_NONREMOVABLE;
        break;
      case DriveKind::FixedRemovable:
        attr = DEVATTR_NONREMOVABLE | DEVATTR_PARTITIONALREMOVABLE;
        break;
      // Removable, CdRom and Diskette arrive here; Network was turned away above.
      default:
        attr = DEVATTR_CHANGELINE;
        break;
    }
    std::memcpy(bpb + 34, &attr, 2);
    // A short buffer is filled as far as it goes instead of being refused: with cbData 36, the
    // first 36 of the 42 bytes are copied and 36 is the reported length.
    return WriteOut(pData, cbData, pcbData, bpb, cbData < sizeof bpb ? cbData : sizeof bpb);
  }
  return ERROR_INVALID_FUNCTION;
}

bool EqualsIgnoringCase(std::string_view a, const char* b) {
  return os2layer::EqualCaseBlind(a, b);
}

}  // namespace

namespace os2dos {

APIRET OpenDevice(std::string_view name, ULONG openMode, DeviceOpen& dev) {
  // Resetting first means that the error returns below also leave kind as None.
  dev = DeviceOpen{};
  std::string_view bare = name;
  // The prefix is dropped only when something follows it, and only for the driver name. The drive
  // test below looks at the full name, so "\DEV\C:" is not taken as a drive.
  if (bare.size() > 5 && EqualsIgnoringCase(bare.substr(0, 5), "\\DEV\\")) bare = bare.substr(5);
  if (EqualsIgnoringCase(bare, "CD-ROM2$")) {
    USHORT count, first;
    CdromRun(count, first);
    if (count == 0) return ERROR_FILE_NOT_FOUND;  // no CD-ROM driver without CD-ROM drives
    dev.kind = DeviceOpen::CdromDriver;
    return NO_ERROR;
  }
  // Without OPEN_FLAGS_DASD, a name such as "C:" falls through with kind None. The cast keeps
  // isalpha defined for bytes above 127.
  if ((openMode & OPEN_FLAGS_DASD) && name.size() == 2 && name[1] == ':' &&
      isalpha(static_cast<unsigned char>(name[0]))) {
    const DriveInfo* d = os2layer::FindDrive(name[0]);
    if (!d) return ERROR_INVALID_DRIVE;
    // An empty CD-ROM drive opens, so that its status can say "no disc";
    // other drives without a medium are not ready.
    if (!d->media && d->kind != DriveKind::CdRom) return ERROR_NOT_READY;
    dev.kind = DeviceOpen::Drive;
    dev.drive = d->letter;
    return NO_ERROR;
  }
  return NO_ERROR;
}

}  // namespace os2dos

extern "C" {

// Disk requests name their drive in the parameter packet, so hDevice is not looked at for them.
// Other requests need a device handle whose kind fits the category and function; a mismatch ends
// in ERROR_INVALID_CATEGORY.
APIRET DosDevIOCtl(HFILE hDevice, ULONG category, ULONG function, PVOID pParams, ULONG cbParmLenMax,
                   PULONG pcbParmLen, PVOID pData, ULONG cbDataLenMax, PULONG pcbDataLen) {
  os2layer::CheckPoint();
  (void)pcbParmLen;
  if (category == IOCTL_DISK)
    return DiskRequest(function, pParams, cbParmLenMax, pData, cbDataLenMax, pcbDataLen);

  os2dos::DeviceOpen dev;
  if (!os2dos::DeviceForHandle(hDevice, dev)) return ERROR_INVALID_HANDLE;
  if (category == IOCTL_CDROMDISK2 && function == CDROMDISK2_DRIVELETTERS &&
      dev.kind == os2dos::DeviceOpen::CdromDriver) {
    // The count comes first, then the first drive's index from A: drives E and F give 2 and 4.
    USHORT answer[2];
    CdromRun(answer[0], answer[1]);
    return WriteOut(pData, cbDataLenMax, pcbDataLen, answer, sizeof answer);
  }
  if (category == IOCTL_CDROMDISK && function == CDROMDISK_DEVICESTATUS &&
      dev.kind == os2dos::DeviceOpen::Drive) {
    if (!pParams || cbParmLenMax < 4 || std::memcmp(pParams, "CD01", 4) != 0)
      return ERROR_INVALID_PARAMETER;
    // The handle keeps only the letter, so the table is consulted on each request, and a drive
    // that is no longer a CD-ROM is refused.
    const DriveInfo* d = os2layer::FindDrive(dev.drive);
    if (!d || d->kind != DriveKind::CdRom) return ERROR_INVALID_CATEGORY;
    ULONG status = d->media ? 0 : CDSTATUS_NO_DISC;
    return WriteOut(pData, cbDataLenMax, pcbDataLen, &status, sizeof status);
  }
  return ERROR_INVALID_CATEGORY;
}

// Writes a single byte. An unknown item returns before the store and leaves the caller's byte
// unchanged.
APIRET DosDevConfig(PVOID pdevinfo, ULONG item) {
  os2layer::CheckPoint();
  if (!pdevinfo) return ERROR_INVALID_PARAMETER;
  BYTE value = 0;
  switch (item) {
    case DEVINFO_FLOPPY:
      for (auto& d : os2layer::DriveTable())
        if (d.kind == DriveKind::Diskette && (d.letter == 'A' || d.letter == 'B')) ++value;
      break;
    case DEVINFO_PRINTER:
    case DEVINFO_RS232:
      value = 0;
      break;
    case DEVINFO_COPROCESSOR:
      value = 1;
      break;
    case DEVINFO_SUBMODEL:
      value = 0;
      break;
    case DEVINFO_MODEL:
      value = 0xFC;
      break;
    case DEVINFO_ADAPTER:
      value = 1;
      break;
    default:
      return ERROR_INVALID_PARAMETER;
  }
  *static_cast<BYTE*>(pdevinfo) = value;
  return NO_ERROR;
}

APIRET DosQueryFSAttach(PCSZ pszDeviceName, ULONG ulOrdinal, ULONG ulFSAInfoLevel,
                        PFSQBUFFER2 pfsqb, PULONG pcbBuffLength) {
  os2layer::CheckPoint();
  (void)ulOrdinal;
  if (!pszDeviceName || !pfsqb || !pcbBuffLength) return ERROR_INVALID_PARAMETER;
  if (ulFSAInfoLevel != FSAIL_QUERYNAME) return ERROR_INVALID_LEVEL;
  std::string_view name = pszDeviceName;
  if (name.size() != 2 || name[1] != ':' || !isalpha(static_cast<unsigned char>(name[0])))
    return ERROR_INVALID_DRIVE;
  const DriveInfo* d = os2layer::FindDrive(name[0]);
  if (!d) return ERROR_INVALID_DRIVE;
  std::string drive = std::string(1, d->letter) + ":";
  std::string fsd = FsdName(*d);
  // An 8-byte header, both names with their terminators, and one byte of empty attach data: "C:"
  // on JFS needs 8 + 3 + 4 + 1 = 16.
  ULONG need = 8 + static_cast<ULONG>(drive.size() + 1 + fsd.size() + 1 + 1);
  if (*pcbBuffLength < need) {
    *pcbBuffLength = need;
    return ERROR_BUFFER_OVERFLOW;
  }
  auto* out = reinterpret_cast<BYTE*>(pfsqb);
  USHORT type = d->kind == DriveKind::Network ? FSAT_REMOTEDRV : FSAT_LOCALDRV;
  USHORT cbName = static_cast<USHORT>(drive.size()), cbFsd = static_cast<USHORT>(fsd.size()),
         cbData = 0;
  // The lengths in the header leave out the terminators, so a reader must add 1 to each to find
  // the next string.
  std::memcpy(out, &type, 2);
  std::memcpy(out + 2, &cbName, 2);
  std::memcpy(out + 4, &cbFsd, 2);
  std::memcpy(out + 6, &cbData, 2);
  std::memcpy(out + 8, drive.c_str(), drive.size() + 1);
  std::memcpy(out + 8 + drive.size() + 1, fsd.c_str(), fsd.size() + 1);
  out[need - 1] = 0;
  *pcbBuffLength = need;
  return NO_ERROR;
}

APIRET DosQueryFSInfo(ULONG disknum, ULONG infolevel, PVOID pBuf, ULONG cbBuf) {
  os2layer::CheckPoint();
  const DriveInfo* d = DriveOfNumber(disknum);
  if (!d) return ERROR_INVALID_DRIVE;
  if (!pBuf) return ERROR_INVALID_PARAMETER;
  // These two checks come before the level is looked at, so even an unknown level reports the
  // disk's state first.
  if (d->kind == DriveKind::Unreadable) return ERROR_NOT_DOS_DISK;
  if (!d->media) return ERROR_NOT_READY;
  if (infolevel == FSIL_VOLSER) {
    if (cbBuf < sizeof(FSINFO)) return ERROR_BUFFER_OVERFLOW;
    FSINFO info{};
    // A label holds at most 11 characters; a longer one is cut.
    size_t n = d->label.size() < 11 ? d->label.size() : 11;
    // The zeroed structure supplies the bytes after the label; cch counts the label alone.
    std::memcpy(info.vol.szVolLabel, d->label.data(), n);
    info.vol.cch = static_cast<BYTE>(n);
    std::memcpy(pBuf, &info, sizeof info);
    return NO_ERROR;
  }
  if (infolevel == FSIL_ALLOC) {
    if (cbBuf < sizeof(FSALLOCATE)) return ERROR_BUFFER_OVERFLOW;
    struct statvfs sv;
    if (statvfs(d->hostRoot.c_str(), &sv) != 0) return os2layer::ApiRetFromErrno(errno);
    FSALLOCATE a{};
    a.idFileSystem = static_cast<ULONG>(sv.f_fsid);
    a.cbSector = 512;
    // A host block size of 4096 gives 8 sectors per unit; a size below 512 still gives 1, never 0.
    unsigned long long unit = sv.f_frsize ? sv.f_frsize : 4096;
    a.cSectorUnit = static_cast<ULONG>(unit / 512 ? unit / 512 : 1);
    // The host counts can exceed 32 bits. Clamping makes a huge volume show the maximum instead of
    // a small wrapped number; with 4096-byte units that starts at 16 TiB.
    auto clamp = [](unsigned long long v) {
      return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(v);
    };
    a.cUnit = clamp(sv.f_blocks);
    // f_bavail leaves out blocks reserved for privileged users, so free space matches what an
    // ordinary program can use.
    a.cUnitAvail = clamp(sv.f_bavail);
    std::memcpy(pBuf, &a, sizeof a);
    return NO_ERROR;
  }
  return ERROR_INVALID_LEVEL;
}

}  // extern "C"
