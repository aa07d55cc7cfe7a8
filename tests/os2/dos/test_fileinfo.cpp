// File and path information: attributes, packed times, sizes, EA sizes and
// values, full names; setting attributes and times.
#include <fcntl.h>
#include <os2.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "os2/fixture.h"

namespace {

// Each test builds files on the host with the fixture's helpers (mode bits, extended attributes,
// times) and reads them back through the Dos query calls, or changes them through a Dos set call
// and looks at the host again. A host path such as c/x.txt and a guest path such as C:\x.txt name
// the same file.
class FileInfo : public LayerFixture {
 protected:
  // Checks with EXPECT because a gtest ASSERT can't be used in a function that returns a value.
  // After a failed query the caller goes on with a struct that started zeroed, and the path in the
  // message tells which case it was.
  FILESTATUS3 Standard(const char* path) {
    FILESTATUS3 fs{};
    EXPECT_EQ(DosQueryPathInfo(path, FIL_STANDARD, &fs, sizeof fs), NO_ERROR) << path;
    return fs;
  }
};

// Attributes are joined from three sources: missing write bits give read-only, a leading dot gives
// hidden, and the DOSATTRIB text adds the others as a hex number. In all.txt mode 0555 gives 0x01
// and the stored 0x26 gives hidden 0x02, system 0x04 and archived 0x20, together 0x27. Text that
// is no number counts as nothing stored.
TEST_F(FileInfo, AttributesFromModeNameAndStoredBits) {
  struct Case {
    const char* rel;
    const char* path;
    unsigned mode;          // 0: as created
    const char* dosattrib;  // nullptr: none
    ULONG attr;
  };
  const Case cases[] = {
      {"c/plain.txt", "C:\\plain.txt", 0, nullptr, FILE_NORMAL},
      {"c/ro.txt", "C:\\ro.txt", 0444, nullptr, FILE_READONLY},
      {"c/.dot", "C:\\.dot", 0, nullptr, FILE_HIDDEN},
      {"c/hid.txt", "C:\\hid.txt", 0, "0x2", FILE_HIDDEN},
      {"c/sys.txt", "C:\\sys.txt", 0, "0x4", FILE_SYSTEM},
      {"c/arc.txt", "C:\\arc.txt", 0, "0x20", FILE_ARCHIVED},
      {"c/all.txt", "C:\\all.txt", 0555, "0x26", 0x27},
      {"c/samba.txt", "C:\\samba.txt", 0, "0x21", FILE_ARCHIVED},  // read-only comes from the mode
      {"c/junk.txt", "C:\\junk.txt", 0, "garbage", FILE_NORMAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    MakeFile(c.rel, "x");
    // The stored value includes a closing NUL, which std::string does not count by itself, so it
    // is appended.
    if (c.dosattrib) SetXattr(c.rel, "DOSATTRIB", std::string(c.dosattrib) + '\0');
    // The mode comes last, since the host may refuse to change extended attributes on a file
    // without write permission.
    if (c.mode) SetModeBits(c.rel, c.mode);
    EXPECT_EQ(Standard(c.path).attrFile, c.attr);
  }
  MakeDir("c/sub");
  // The directory was made as sub and is asked for as SUB, so this also covers lookup without
  // regard to case.
  EXPECT_EQ(Standard("C:\\SUB").attrFile, FILE_DIRECTORY);
}

TEST_F(FileInfo, PackedLocalTimesAndClamping) {
  // Packed times are local times, so the zone is pinned; tzset makes the C library take up the new
  // TZ.
  setenv("TZ", "UTC", 1);
  tzset();
  struct Case {
    int y, mo, d, h, mi, s;
    // Expected packed fields: the year counts from 1980, so 2021 is 41, and twosecs is the seconds
    // halved and rounded down, so 31 becomes 15 and 59 becomes 29.
    USHORT year, month, day, hours, minutes, twosecs;
  };
  // A time before 1980 is clamped as a whole to 1980-01-01 00:00:00; the 1975 row must not keep
  // its month, day or hour.
  const Case cases[] = {
      {2021, 6, 15, 13, 45, 31, 41, 6, 15, 13, 45, 15},
      {1980, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0},
      {1975, 3, 3, 3, 3, 3, 0, 1, 1, 0, 0, 0},  // before 1980
      {2107, 12, 31, 23, 59, 59, 127, 12, 31, 23, 59, 29},
  };
  MakeFile("c/t.txt", "x");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    SetLocalMtime("c/t.txt", c.y, c.mo, c.d, c.h, c.mi, c.s);
    FILESTATUS3 fs = Standard("C:\\t.txt");
    EXPECT_EQ(fs.fdateLastWrite.year, c.year);
    EXPECT_EQ(fs.fdateLastWrite.month, c.month);
    EXPECT_EQ(fs.fdateLastWrite.day, c.day);
    EXPECT_EQ(fs.ftimeLastWrite.hours, c.hours);
    EXPECT_EQ(fs.ftimeLastWrite.minutes, c.minutes);
    EXPECT_EQ(fs.ftimeLastWrite.twosecs, c.twosecs);
    EXPECT_EQ(fs.fdateLastAccess.year, c.year) << "the fixture sets the access time too";
  }
  // After 2107 (the host can hold it; the packed date cannot).
  struct timespec far[2] = {{4354819200, 0}, {4354819200, 0}};  // 2108-01-01
  ASSERT_EQ(utimensat(AT_FDCWD, Host("c/t.txt").c_str(), far, 0), 0);
  FILESTATUS3 fs = Standard("C:\\t.txt");
  // 127 is the highest value the seven-bit year field holds (1980 + 127 = 2107), so the date stops
  // at the last day of that year instead of wrapping to 1980.
  EXPECT_EQ(fs.fdateLastWrite.year, 127);
  EXPECT_EQ(fs.fdateLastWrite.month, 12);
  EXPECT_EQ(fs.fdateLastWrite.day, 31);
}

// A 32-bit level reports size 1 for a file too large for it, and the caller must ask a 64-bit
// level for the real size. 3 GiB + 5 gives the marker, while 2 GiB - 1 (0x7FFFFFFF) is still
// reported as it is.
TEST_F(FileInfo, FilesOf2GiBAreSize1InThe32BitLevelsWithLargeFileSupport) {
  const LONGLONG size = (LONGLONG{3} << 30) + 5;
  // Sparse files have the length without using gigabytes of disk space.
  MakeSparseFile("c/big.bin", size);
  MakeSparseFile("c/edge.bin", (LONGLONG{2} << 30) - 1);
  // A value inherited from the environment could turn the marker off, so the variable is removed
  // before the first query.
  unsetenv("DELVIX_VERSION_MINOR");
  EXPECT_EQ(Standard("C:\\big.bin").cbFile, 1u);
  EXPECT_EQ(Standard("C:\\edge.bin").cbFile, 0x7FFFFFFFu);
  FILESTATUS3L large{};
  ASSERT_EQ(DosQueryPathInfo("C:\\big.bin", FIL_STANDARDL, &large, sizeof large), NO_ERROR);
  EXPECT_EQ(LONGLONG{large.cbFile}, size);
  FILESTATUS4L large4{};
  ASSERT_EQ(DosQueryPathInfo("C:\\big.bin", FIL_QUERYEASIZEL, &large4, sizeof large4), NO_ERROR);
  EXPECT_EQ(LONGLONG{large4.cbFile}, size);

  // The changed variable takes effect within the same process. Up to the unsetenv below only
  // EXPECT checks run, which never leave the test early, so the setting is not carried into later
  // tests.
  setenv("DELVIX_VERSION_MINOR", "40", 1);
  EXPECT_NE(Standard("C:\\big.bin").cbFile, 1u) << "without large-file support no size-1 marker";
  unsetenv("DELVIX_VERSION_MINOR");
}

// cbList is the size of the full list: 4 bytes for the length field, then for each EA 8 bytes of
// header, the name, its NUL and the value, rounded up to a multiple of 4. Two EAs give 4 + 16 + 28
// = 48, and a file without EAs still gives 4.
TEST_F(FileInfo, EaSizeLevelsCountTheFullList) {
  MakeFile("c/none.txt", "x");
  MakeFile("c/two.txt", "x");
  SetXattr("c/two.txt", "A", "xyz");                               // 8 + 1 + 1 + 3 = 13 -> 16
  SetXattr("c/two.txt", "LONGER", "0123456789");                   // 8 + 6 + 1 + 10 = 25 -> 28
  SetXattr("c/two.txt", "DOSATTRIB", std::string("0x20") + '\0');  // attributes, not an EA
  FILESTATUS4 fs{};
  ASSERT_EQ(DosQueryPathInfo("C:\\none.txt", FIL_QUERYEASIZE, &fs, sizeof fs), NO_ERROR);
  EXPECT_EQ(fs.cbList, 4u);
  ASSERT_EQ(DosQueryPathInfo("C:\\two.txt", FIL_QUERYEASIZE, &fs, sizeof fs), NO_ERROR);
  EXPECT_EQ(fs.cbList, 4u + 16 + 28);
  EXPECT_EQ(fs.attrFile, FILE_ARCHIVED);
}

TEST_F(FileInfo, EaValuesFromAGetList) {
  MakeFile("c/ea.txt", "x");
  // The length is passed because the value holds a NUL byte. The literal is split because a, b and
  // c are hex digits and would otherwise be read as part of the \x00 escape.
  SetXattr("c/ea.txt", ".LONGNAME",
           std::string("\xFD\xFF\x03\x00"
                       "abc",
                       7));
  // GEA2LIST with ".LONGNAME" and "MISSING".
  std::vector<char> gea(64, 0);
  // Writes one entry: 4 bytes with the distance from this entry to the next (0 for the last), 1
  // byte with the name length without NUL, then the name with its NUL.
  auto putGea = [&](size_t at, const std::string& name, ULONG next) {
    memcpy(gea.data() + at, &next, 4);
    gea[at + 4] = static_cast<char>(name.size());
    memcpy(gea.data() + at + 5, name.c_str(), name.size() + 1);
  };
  // The entries follow the 4-byte list length. The first takes 4 + 1 + 9 + 1 = 15 bytes, padded to
  // 16, so the second starts at 20.
  putGea(4, ".LONGNAME", 16);
  putGea(20, "MISSING", 0);
  // The second entry starts at 20, has 5 bytes before its name and 8 for the name with NUL, so the
  // list is 33 bytes long.
  ULONG cbGea = 20 + 5 + 8;
  memcpy(gea.data(), &cbGea, 4);
  std::vector<char> fea(256, 0);
  ULONG cbFea = static_cast<ULONG>(fea.size());
  // On entry the length field of the result list tells the call how much room it has, here all 256
  // bytes.
  memcpy(fea.data(), &cbFea, 4);
  EAOP2 eaop{reinterpret_cast<PGEA2LIST>(gea.data()), reinterpret_cast<PFEA2LIST>(fea.data()), 0};
  ASSERT_EQ(DosQueryPathInfo("C:\\ea.txt", FIL_QUERYEASFROMLIST, &eaop, sizeof eaop), NO_ERROR);

  const char* p = fea.data();
  ULONG cbList;
  memcpy(&cbList, p, 4);
  const FEA2* first = reinterpret_cast<const FEA2*>(p + 4);
  EXPECT_EQ(first->cbName, 9);
  EXPECT_EQ(first->cbValue, 7);
  EXPECT_STREQ(first->szName, ".LONGNAME");
  // The value follows the name and its NUL, so it starts 9 + 1 = 10 bytes after szName.
  EXPECT_EQ(std::string(first->szName + 10, 7), std::string("\xFD\xFF\x03\x00"
                                                            "abc",
                                                            7));
  ASSERT_NE(first->oNextEntryOffset, 0u);
  EXPECT_EQ(first->oNextEntryOffset % 4, 0u);
  const FEA2* second = reinterpret_cast<const FEA2*>(p + 4 + first->oNextEntryOffset);
  EXPECT_STREQ(second->szName, "MISSING");
  EXPECT_EQ(second->cbValue, 0) << "a missing EA comes back empty";
  EXPECT_EQ(second->oNextEntryOffset, 0u);
  // The last entry needs at least 8 bytes of header and 8 for its name with NUL. This is a lower
  // bound, which leaves the padding at the end open.
  EXPECT_GE(cbList, 4 + first->oNextEntryOffset + 8 + 8);

  // A buffer too small for the values.
  ULONG tiny = 16;
  // Only the stated room shrinks. The first entry alone needs 8 + 10 + 7 = 25 bytes, so 16 cannot
  // hold it.
  memcpy(fea.data(), &tiny, 4);
  EXPECT_EQ(DosQueryPathInfo("C:\\ea.txt", FIL_QUERYEASFROMLIST, &eaop, sizeof eaop),
            ERROR_BUFFER_OVERFLOW);
}

TEST_F(FileInfo, FullNameLevelNeedsNoExistingFile) {
  char buf[CCHMAXPATH];
  // The name is worked out as text: dir\.. cancels out although no such directory was made.
  ASSERT_EQ(DosQueryPathInfo("C:\\dir\\..\\nothere.txt", FIL_QUERYFULLNAME, buf, sizeof buf),
            NO_ERROR);
  EXPECT_STREQ(buf, "C:\\nothere.txt");
  // The result has 14 characters and a NUL, so 5 bytes are too few.
  EXPECT_EQ(DosQueryPathInfo("C:\\nothere.txt", FIL_QUERYFULLNAME, buf, 5), ERROR_BUFFER_OVERFLOW);
}

TEST_F(FileInfo, ErrorsOfPathInfo) {
  MakeFile("c/a.txt", "x");
  FILESTATUS3 fs;
  FILESTATUS3L fsl;
  // A missing last part of the path and a missing directory before it give different errors.
  EXPECT_EQ(DosQueryPathInfo("C:\\missing.txt", FIL_STANDARD, &fs, sizeof fs),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DosQueryPathInfo("C:\\nodir\\a.txt", FIL_STANDARD, &fs, sizeof fs),
            ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(DosQueryPathInfo("C:\\a.txt", 7, &fs, sizeof fs), ERROR_INVALID_LEVEL);
  // The buffer is large enough, but the stated length is that of the smaller FILESTATUS3, and the
  // length is what counts.
  EXPECT_EQ(DosQueryPathInfo("C:\\a.txt", FIL_STANDARDL, &fsl, sizeof fs), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(DosQueryPathInfo("Q:\\a.txt", FIL_STANDARD, &fs, sizeof fs), ERROR_INVALID_DRIVE);
}

TEST_F(FileInfo, SetPathInfoChangesAttributesAndTimes) {
  setenv("TZ", "UTC", 1);
  tzset();
  MakeFile("c/s.txt", "x");
  SetLocalMtime("c/s.txt", 2001, 2, 3, 4, 5, 6);
  FILESTATUS3 fs = Standard("C:\\s.txt");
  // Starting from the queried state keeps the fields that are not assigned below at their present
  // values.
  FILESTATUS3 set = fs;
  set.attrFile = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM;
  set.fdateLastWrite.year = 30;  // 2010
  set.fdateLastWrite.month = 7;
  set.fdateLastWrite.day = 8;
  set.ftimeLastWrite.hours = 9;
  set.ftimeLastWrite.minutes = 10;
  set.ftimeLastWrite.twosecs = 11;
  set.fdateLastAccess = FDATE{};  // zero: left as it is
  set.ftimeLastAccess = FTIME{};
  ASSERT_EQ(DosSetPathInfo("C:\\s.txt", FIL_STANDARD, &set, sizeof set, DSPI_WRTTHRU), NO_ERROR);
  // Read-only is kept in the mode bits alone; the stored text holds the rest, hidden 0x02 + system
  // 0x04 = 0x6.
  EXPECT_EQ(ModeBits("c/s.txt") & 0222, 0u);
  EXPECT_STREQ(GetXattr("c/s.txt", "DOSATTRIB").value_or("").c_str(), "0x6");
  FILESTATUS3 now = Standard("C:\\s.txt");
  EXPECT_EQ(now.attrFile, ULONG{FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM});
  EXPECT_EQ(now.fdateLastWrite.year, 30);
  EXPECT_EQ(now.ftimeLastWrite.twosecs, 11);
  // SetLocalMtime had set the access time to 2001 as well, and 2001 - 1980 = 21.
  EXPECT_EQ(now.fdateLastAccess.year, 21) << "access time unchanged (2001)";

  // Clearing every attribute makes the file writable and drops the stored bits.
  set.attrFile = FILE_NORMAL;
  ASSERT_EQ(DosSetPathInfo("C:\\s.txt", FIL_STANDARD, &set, sizeof set, 0), NO_ERROR);
  EXPECT_NE(ModeBits("c/s.txt") & 0200, 0u);
  // With no bits left the extended attribute is removed, not stored as zero.
  EXPECT_FALSE(GetXattr("c/s.txt", "DOSATTRIB"));
  EXPECT_EQ(Standard("C:\\s.txt").attrFile, FILE_NORMAL);
}

TEST_F(FileInfo, ByHandleAsByPath) {
  MakeFile("c/h.txt", "hello");
  SetXattr("c/h.txt", "DOSATTRIB", std::string("0x4") + '\0');
  HFILE h;
  ULONG action;
  ASSERT_EQ(DosOpen("C:\\h.txt", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr),
            NO_ERROR);
  // Both structs start zeroed because memcmp below compares them whole, and a field left unset
  // would otherwise hold stray bytes.
  FILESTATUS4 byHandle{}, byPath{};
  ASSERT_EQ(DosQueryFileInfo(h, FIL_QUERYEASIZE, &byHandle, sizeof byHandle), NO_ERROR);
  ASSERT_EQ(DosQueryPathInfo("C:\\h.txt", FIL_QUERYEASIZE, &byPath, sizeof byPath), NO_ERROR);
  EXPECT_EQ(memcmp(&byHandle, &byPath, sizeof byPath), 0);
  EXPECT_EQ(byHandle.cbFile, 5u);
  EXPECT_EQ(byHandle.attrFile, FILE_SYSTEM);

  std::vector<char> list = MakeFea2List({{"VIAHANDLE", "v"}});
  // Setting EAs reads only the FEA2 list, so the GEA2 list may be null.
  EAOP2 eaop{nullptr, reinterpret_cast<PFEA2LIST>(list.data()), 0};
  EXPECT_EQ(DosSetFileInfo(h, FIL_QUERYEASIZE, &eaop, sizeof eaop), NO_ERROR);
  EXPECT_EQ(GetXattr("c/h.txt", "VIAHANDLE"), "v");
  FILESTATUS3 fs{};
  // The full name can be asked for by path only; an open handle gets the invalid-level error.
  EXPECT_EQ(DosQueryFileInfo(h, FIL_QUERYFULLNAME, &fs, sizeof fs), ERROR_INVALID_LEVEL);
  DosClose(h);
  // Nothing is opened after the close, so the number cannot have been given to another file.
  EXPECT_EQ(DosQueryFileInfo(h, FIL_STANDARD, &fs, sizeof fs), ERROR_INVALID_HANDLE);
}

}  // namespace
