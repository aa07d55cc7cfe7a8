// Extended attributes: enumeration records, writing lists, file systems
// without user xattrs.
#include <os2.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "os2/fixture.h"

namespace {

// Checks listing and writing of extended attributes against the host's xattrs. The Eas fixture
// gives one file its attributes, Enum lists them by path, and Walk turns the packed answer into
// Record entries, which later checks use to work out sizes and expected names. Writing goes the
// other way: MakeFea2List builds a list, DosSetPathInfo or DosOpen takes it through an EAOP2, and
// GetXattr or Exists shows what reached the host.
struct Record {
  ULONG offset;  // of the record in the buffer
  ULONG next;
  int cbName;
  int cbValue;
  std::string name;
};

// Walks DENA2 records by their next-entry offsets, checking that each name is
// NUL-terminated where cbName says.
std::vector<Record> Walk(const std::vector<char>& buf, ULONG count) {
  std::vector<Record> out;
  ULONG at = 0;
  for (ULONG i = 0; i < count; ++i) {
    const DENA2* d = reinterpret_cast<const DENA2*>(buf.data() + at);
    EXPECT_EQ(d->szName[d->cbName], '\0');
    out.push_back({at, d->oNextEntryOffset, d->cbName, d->cbValue, std::string(d->szName)});
    // A zero offset marks the last record. A chain that ends early gives fewer records than count,
    // which the callers catch by checking the size.
    if (d->oNextEntryOffset == 0) break;
    // Offsets are relative to the current record, not to the start of the buffer.
    at += d->oNextEntryOffset;
  }
  return out;
}

class Eas : public LayerFixture {
 protected:
  // Two of the three xattrs are to be listed. The .LONGNAME value holds a zero byte, so its length
  // is given outright: 4 bytes before the text and 5 of text make 9.
  void SetUp() override {
    LayerFixture::SetUp();
    MakeFile("c/f.txt", "x");
    SetXattr("c/f.txt", "ONE", "abc");
    SetXattr("c/f.txt", ".LONGNAME", std::string("\xFD\xFF\x05\x00hello", 9));
    SetXattr("c/f.txt", "DOSATTRIB", std::string("0x20") + '\0');  // attributes, not an EA
  }
  // The first entry is number 1. On input count is the most records wanted, with -1 for as many as
  // fit; on return it is the number delivered.
  APIRET Enum(ULONG entry, std::vector<char>& buf, ULONG& count) {
    return DosEnumAttribute(ENUMEA_REFTYPE_PATH, const_cast<char*>("C:\\f.txt"), entry, buf.data(),
                            static_cast<ULONG>(buf.size()), &count, ENUMEA_LEVEL_NO_VALUE);
  }
};

TEST_F(Eas, EnumerationRecordsByPathAndByHandle) {
  // The non-zero fill keeps Walk's NUL check from passing on bytes that were never written.
  std::vector<char> buf(512, 0x55);
  ULONG count = static_cast<ULONG>(-1);
  ASSERT_EQ(Enum(1, buf, count), NO_ERROR);
  ASSERT_EQ(count, 2u);
  std::vector<Record> recs = Walk(buf, count);
  ASSERT_EQ(recs.size(), 2u);
  // Looked up by name because the order of the two attributes is not fixed.
  std::map<std::string, Record> byName;
  for (auto& r : recs) byName[r.name] = r;
  ASSERT_TRUE(byName.count("ONE"));
  ASSERT_TRUE(byName.count(".LONGNAME"));
  EXPECT_EQ(byName["ONE"].cbName, 3);
  EXPECT_EQ(byName["ONE"].cbValue, 3);
  EXPECT_EQ(byName[".LONGNAME"].cbName, 9);
  EXPECT_EQ(byName[".LONGNAME"].cbValue, 9);
  // The first record's offset is its length (8 + name + NUL) rounded up to 4.
  EXPECT_EQ(recs[0].next, (8u + recs[0].cbName + 1 + 3) & ~3u);
  // With ONE first, 8 + 3 + 1 = 12 is already a multiple of 4; with .LONGNAME first, 8 + 9 + 1 =
  // 18 becomes 20.
  EXPECT_EQ(recs[0].next % 4, 0u);
  EXPECT_EQ(recs[1].next, 0u);

  HFILE h;
  ULONG action;
  ASSERT_EQ(DosOpen("C:\\f.txt", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr),
            NO_ERROR);
  // Filled like the first buffer, so padding between the records compares equal even if the call
  // leaves it alone.
  std::vector<char> viaHandle(512, 0x55);
  ULONG n = static_cast<ULONG>(-1);
  ASSERT_EQ(DosEnumAttribute(ENUMEA_REFTYPE_FHANDLE, &h, 1, viaHandle.data(), 512, &n,
                             ENUMEA_LEVEL_NO_VALUE),
            NO_ERROR);
  EXPECT_EQ(n, 2u);
  // Compares up to the NUL of the second name; what follows is not part of the answer.
  EXPECT_EQ(memcmp(buf.data(), viaHandle.data(), recs[1].offset + 8 + recs[1].cbName + 1), 0);
  DosClose(h);
  // The variable still holds the old handle value, which must be refused once closed.
  EXPECT_EQ(DosEnumAttribute(ENUMEA_REFTYPE_FHANDLE, &h, 1, viaHandle.data(), 512, &n,
                             ENUMEA_LEVEL_NO_VALUE),
            ERROR_INVALID_HANDLE);
}

TEST_F(Eas, StartEntryCountAndBufferLimits) {
  std::vector<char> all(512);
  ULONG count = static_cast<ULONG>(-1);
  ASSERT_EQ(Enum(1, all, count), NO_ERROR);
  std::vector<Record> recs = Walk(all, count);
  ASSERT_EQ(recs.size(), 2u);

  struct Case {
    ULONG entry, count, bufSize;
    APIRET rc;
    ULONG got;
    const char* firstName;
  };
  // The exact length without the rounding to 4, since a record with none after it needs no
  // padding. This size delivers one record and still succeeds although a second exists; one byte
  // less holds none and overflows. Starting past the last entry is no error, just a count of 0.
  ULONG firstSize = 8 + recs[0].cbName + 1;
  // The expected names point into recs, which must stay unchanged while the table is in use.
  const Case cases[] = {
      {2, static_cast<ULONG>(-1), 512, NO_ERROR, 1, recs[1].name.c_str()},
      {1, 1, 512, NO_ERROR, 1, recs[0].name.c_str()},
      {3, static_cast<ULONG>(-1), 512, NO_ERROR, 0, nullptr},
      {1, static_cast<ULONG>(-1), firstSize, NO_ERROR, 1, recs[0].name.c_str()},
      {1, static_cast<ULONG>(-1), firstSize - 1, ERROR_BUFFER_OVERFLOW, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("entry " + std::to_string(c.entry) + " buffer " + std::to_string(c.bufSize));
    std::vector<char> buf(c.bufSize);
    ULONG n = c.count;
    EXPECT_EQ(Enum(c.entry, buf, n), c.rc);
    EXPECT_EQ(n, c.got);
    if (c.firstName) {
      EXPECT_STREQ(reinterpret_cast<const DENA2*>(buf.data())->szName, c.firstName);
    }
  }
  ULONG n = 1;
  EXPECT_EQ(DosEnumAttribute(ENUMEA_REFTYPE_PATH, const_cast<char*>("C:\\f.txt"), 1, all.data(),
                             512, &n, 2),
            ERROR_INVALID_LEVEL);
}

TEST_F(Eas, WritingAListStoresBytesAsGivenAndEmptyValuesRemove) {
  // The explicit length keeps the zero byte and what follows it in the value.
  std::string binary("\xFE\xFF\x00\x01\x02", 5);
  std::vector<char> list = MakeFea2List({{"BIN", binary}, {"ONE", ""}});
  EAOP2 eaop{nullptr, reinterpret_cast<PFEA2LIST>(list.data()), 0};
  ASSERT_EQ(DosSetPathInfo("C:\\f.txt", FIL_QUERYEASIZE, &eaop, sizeof eaop, 0), NO_ERROR);
  EXPECT_EQ(GetXattr("c/f.txt", "BIN"), binary);
  EXPECT_FALSE(GetXattr("c/f.txt", "ONE"));
  EXPECT_TRUE(GetXattr("c/f.txt", ".LONGNAME"));

  // A record whose lengths run past the list is refused, nothing written.
  std::vector<char> broken = MakeFea2List({{"BROKEN", "value"}});
  // The list's first 4 bytes are its total length. Cutting it to 12 leaves room for that field and
  // the record's 8 fixed bytes, but not for the name and value.
  ULONG shortList = 12;
  memcpy(broken.data(), &shortList, 4);
  eaop.fpFEA2List = reinterpret_cast<PFEA2LIST>(broken.data());
  EXPECT_EQ(DosSetPathInfo("C:\\f.txt", FIL_QUERYEASIZE, &eaop, sizeof eaop, 0),
            ERROR_EA_LIST_INCONSISTENT);
  EXPECT_FALSE(GetXattr("c/f.txt", "BROKEN"));
}

TEST_F(Eas, AFileSystemWithoutUserXattrsHasNoneAndRefusesWrites) {
  // Mounting may not be possible where the tests run, so the test is then skipped rather than
  // failed.
  if (!MountPrivateFs("c/noea", "ramfs")) GTEST_SKIP() << "cannot mount a file system here";
  MakeFile("c/noea/f.txt", "x");
  std::vector<char> buf(64);
  ULONG count = static_cast<ULONG>(-1);
  EXPECT_EQ(DosEnumAttribute(ENUMEA_REFTYPE_PATH, const_cast<char*>("C:\\noea\\f.txt"), 1,
                             buf.data(), 64, &count, ENUMEA_LEVEL_NO_VALUE),
            NO_ERROR);
  EXPECT_EQ(count, 0u);
  FILESTATUS4 fs{};
  ASSERT_EQ(DosQueryPathInfo("C:\\noea\\f.txt", FIL_QUERYEASIZE, &fs, sizeof fs), NO_ERROR);
  // An empty list still counts its own 4-byte length field.
  EXPECT_EQ(fs.cbList, 4u);
  std::vector<char> list = MakeFea2List({{"NOTE", "x"}});
  EAOP2 eaop{nullptr, reinterpret_cast<PFEA2LIST>(list.data()), 0};
  EXPECT_EQ(DosSetPathInfo("C:\\noea\\f.txt", FIL_QUERYEASIZE, &eaop, sizeof eaop, 0),
            ERROR_EAS_NOT_SUPPORTED);
  HFILE h;
  ULONG action;
  // Creating a file with attributes attached must fail as a whole, not yield a file without them.
  EXPECT_EQ(DosOpen("C:\\noea\\new.txt", &h, &action, 0, 0, OPEN_ACTION_CREATE_IF_NEW,
                    OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, &eaop),
            ERROR_EAS_NOT_SUPPORTED);
  EXPECT_FALSE(Exists("c/noea/new.txt")) << "a refused create leaves nothing behind";
  // Attribute bits cannot be stored there either, which is no error.
  EXPECT_EQ(DosOpen("C:\\noea\\plain.txt", &h, &action, 0, FILE_HIDDEN, OPEN_ACTION_CREATE_IF_NEW,
                    OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr),
            NO_ERROR);
  // Only the last open succeeded, so this is the only handle to close.
  DosClose(h);
}

}  // namespace
