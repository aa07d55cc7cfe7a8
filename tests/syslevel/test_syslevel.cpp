/*
 * Checks LvlQueryLevelFileData against SYSLEVEL images built byte by byte. LevelRecord makes a
 * level record, LevelFile puts it behind a header, and the fixture's Open writes the result to
 * drive C: and returns a read handle. Tests then ask for single fields, mostly through Query,
 * which folds text and return code into one string to compare. The last test reads the
 * SYSLEVEL.ECS of the boot drive instead of a built image.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include "drives/drives.h"
#include "os2/fixture.h"
#include "syslevel/syslevel.h"

namespace {

using namespace std::string_literals;

// A SYSLEVEL file: header with the record offset, then the level record.
std::string LevelFile(ULONG recordOffset, const std::string& record) {
  // 2 + 8 + 23 bytes put the record offset at bytes 33 to 36, lowest byte first, so the header
  // ends at 37, the smallest offset that leaves it whole.
  std::string file = "\xFF\xFFSYSLEVEL"s + std::string(23, '\0');
  for (int shift = 0; shift < 32; shift += 8) file += static_cast<char>(recordOffset >> shift);
  file.resize(std::max<size_t>(file.size(), recordOffset), '\0');
  return file + record;
}

// Version digits are packed: 0x21 holds major 2 in its high half and the first minor digit 1 in
// its low half, and the next byte 3 gives minor "13". The type may have at most 6 characters, or
// the padding length would wrap around.
std::string LevelRecord(const std::string& type) {
  std::string r = "\0\0\x0F\x21\x03\0\0"s;
  r += "XR_C004_XR_B003_";                                   // current and previous levels
  r += "Test Operating System" + std::string(80 - 21, ' ');  // title
  r += "5639A6100";                                          // component id
  r += '\x07';                                               // refresh level
  r += type + std::string(6 - type.size(), '\0');
  EXPECT_EQ(r.size(), kSyslevelRecordSize);
  return r;
}

class SyslevelTest : public LayerFixture {
 protected:
  // Each call rewrites the same file, and the caller must close the handle.
  HFILE Open(const std::string& content) {
    MakeFile("c/SYSLEVEL.TST", content);
    HFILE hf = 0;
    ULONG action = 0;
    EXPECT_EQ(DosOpen("C:\\SYSLEVEL.TST", &hf, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr),
              NO_ERROR);
    return hf;
  }

  // The field of one query type, or the return code as text.
  std::string Query(HFILE hf, ULONG type, ULONG size = 100) {
    std::string out(size, '#');
    // Starts above any buffer size used here, so a successful call that leaves the count unset
    // fails the check below.
    ULONG count = 12345;
    APIRET rc = LvlQueryLevelFileData(hf, type, out.data(), size, &count);
    if (rc != NO_ERROR) return "rc " + std::to_string(rc);
    EXPECT_LE(count, size);
    return out.substr(0, count);
  }
};

TEST_F(SyslevelTest, EveryQueryType) {
  // 37 puts the record right behind the header; 64 leaves a gap of 27 zero bytes, which shows that
  // the stored offset is followed.
  for (ULONG offset : {37u, 64u}) {
    HFILE hf = Open(LevelFile(offset, LevelRecord("ABC")));
    const struct {
      ULONG type;
      std::string field;
    } cases[] = {
        {QLD_MAJOR_VERSION, "2"},
        {QLD_MINOR_VERSION, "13"},
        {QLD_REVISION, "7"},
        {QLD_KIND, "\x0F"},
        {QLD_CURRENT_CSD, "XR_C004"},
        {QLD_PREVIOUS_CSD, "XR_B003"},
        {QLD_TITLE, "Test Operating System" + std::string(59, ' ')},
        {QLD_ID, "5639A6100"},
        {QLD_TYPE, "ABC"},
        {0, "rc 87"},
        {10, "rc 87"},
    };
    for (const auto& c : cases) EXPECT_EQ(Query(hf, c.type), c.field) << "type " << c.type;
    DosClose(hf);
  }
}

TEST_F(SyslevelTest, ShortBufferWritesNothingButReportsTheLength) {
  HFILE hf = Open(LevelFile(37, LevelRecord("ABC")));
  const struct {
    ULONG type, size, count;
  } cases[] = {{QLD_TITLE, 79, 80}, {QLD_TYPE, 2, 3}, {QLD_MINOR_VERSION, 1, 2}, {QLD_ID, 0, 9}};
  // The whole buffer is compared with its '#' filling, so even a partial copy would show.
  for (const auto& c : cases) {
    char out[100];
    std::memset(out, '#', sizeof out);
    ULONG count = 0;
    EXPECT_EQ(LvlQueryLevelFileData(hf, c.type, out, c.size, &count), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(count, c.count) << "type " << c.type;
    EXPECT_EQ(std::string(out, sizeof out), std::string(100, '#')) << "type " << c.type;
  }
  // The data buffer is required, but the count pointer may be null.
  EXPECT_EQ(LvlQueryLevelFileData(hf, QLD_TITLE, nullptr, 80, nullptr), ERROR_INVALID_PARAMETER);
  char digit = 0;
  EXPECT_EQ(LvlQueryLevelFileData(hf, QLD_MAJOR_VERSION, &digit, 1, nullptr), NO_ERROR);
  EXPECT_EQ(digit, '2');
  DosClose(hf);
}

TEST_F(SyslevelTest, ShortFilesReadAsZeros) {
  // The record offset points past the end; then a record cut after byte 4.
  std::string header = LevelFile(37, "");
  header[33] = '\x00', header[34] = '\x10';  // offset 4096
  HFILE hf = Open(header);
  EXPECT_EQ(Query(hf, QLD_MAJOR_VERSION), "0");
  // Title, levels and id keep their fixed length even as zeros, while the type ends at its first
  // zero byte and comes back empty.
  EXPECT_EQ(Query(hf, QLD_TITLE), std::string(80, '\0'));
  EXPECT_EQ(Query(hf, QLD_TYPE), "");
  DosClose(hf);

  hf = Open(LevelFile(37, "\0\0\x0F\x9A\x0A"s));
  // 0x9A gives the low half 10 and the next byte is 10 as well; '0' + 10 is ':'.
  EXPECT_EQ(Query(hf, QLD_MINOR_VERSION), "::");  // digits above 9 follow '9'
  EXPECT_EQ(Query(hf, QLD_MAJOR_VERSION), "9");
  EXPECT_EQ(Query(hf, QLD_CURRENT_CSD), std::string(7, '\0'));
  DosClose(hf);

  // Shorter than the header: the offset reads as 0, the record is the file.
  hf = Open("\xFF\xFFSYS"s);
  // With offset 0 the kind is byte 2 of the file, the 'S' after the two 0xFF bytes.
  EXPECT_EQ(Query(hf, QLD_KIND), "S");
  EXPECT_EQ(Query(hf, QLD_ID), std::string(9, '\0'));
  DosClose(hf);
}

TEST_F(SyslevelTest, BadHandleIsPassedThrough) {
  char out[8];
  // Unlike a short file, a failed read must not pass as zeros.
  EXPECT_EQ(LvlQueryLevelFileData(4711, QLD_MAJOR_VERSION, out, sizeof out, nullptr),
            ERROR_INVALID_HANDLE);
}

// The system prefix carries OS2\install\SYSLEVEL.ECS on its boot drive; the
// program reads its major version at start-up.
TEST_F(SyslevelTest, PrefixSyslevelOfTheBootDrive) {
  // The variable must go before the reload for the reload to see the change.
  unsetenv("DELVIX_DRIVES");
  os2layer::ReloadConfiguration();
  std::string path = std::string(1, GetBootDrive()) + ":\\OS2\\install\\SYSLEVEL.ECS";
  HFILE hf = 0;
  ULONG action = 0;
  ASSERT_EQ(DosOpen(path.c_str(), &hf, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr),
            NO_ERROR)
      << path;
  char version[7] = {};
  ULONG count = 0;
  EXPECT_EQ(LvlQueryLevelFileData(hf, QLD_MAJOR_VERSION, version, sizeof version, &count),
            NO_ERROR);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(version[0], '1');
  DosClose(hf);
}

}  // namespace
