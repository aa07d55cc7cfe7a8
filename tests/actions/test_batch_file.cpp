// The batch file on a temporary system: every translated command becomes
// its lines with CR LF ends, a new walk replaces the old file, and a file
// that cannot be created, written or closed is reported, never half used.
#include <cstring>
#include <string>
#include <vector>

#include "actions/actions.h"
#include "actions/batch_file.h"
#include "mainwin/delvix_fixture.h"
#include "settings/settings_store.h"

namespace {

std::vector<std::string>& boxes = ActionBoxes();

class BatchFileTest : public DelvixFixture {
 protected:
  void SetUp() override {
    DelvixFixture::SetUp();
    UseSystem("C={root}/c,boot;F={dist}");
    MakeDir("c/My Tmp");
    LoadEnglish();
    std::strcpy(NameTempDir, "C:\\My Tmp\\");  // a trailing backslash as the settings allow
    RecordActionBoxes();
  }
  void TearDown() override {
    AbandonBatchFile();
    DelvixFixture::TearDown();
  }
};

TEST_F(BatchFileTest, EachCommandBecomesItsLinesWithCrLf) {
  EXPECT_STREQ(BatchFileName(), "C:\\My Tmp\\DvxfndX.cmd");
  struct Case {
    std::vector<const char*> commands;
    const char* bytes;
  } cases[] = {
      {{"echo a", "echo b", "echo c"}, "echo a\r\necho b\r\necho c\r\n"},  // one line per row
      {{"echo A\ndel C:\\X\\A.TXT"}, "echo A\r\ndel C:\\X\\A.TXT\r\n"},    // "%;" in a batch
      {{"echo x\n", ""}, "echo x\r\n\r\n\r\n"},                            // empty pieces stay
  };
  for (const Case& c : cases) {
    ASSERT_EQ(CreateBatchFile(0), 1u);
    for (const char* command : c.commands) EXPECT_EQ(WriteLineBatchFile(0, command), 1u);
    EXPECT_EQ(CloseBatchFile(0), 1u);
    EXPECT_EQ(ReadFile("c/My Tmp/DvxfndX.cmd"), c.bytes);
  }
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(BatchFileTest, FailuresAreReportedWithTheFile) {
  // Nothing open: neither a line nor a close can succeed.
  EXPECT_EQ(WriteLineBatchFile(0, "echo a"), 0u);
  EXPECT_EQ(CloseBatchFile(0), 0u);
  // A temporary directory that is gone: the file cannot be created.
  std::strcpy(NameTempDir, "C:\\GONE");
  EXPECT_EQ(CreateBatchFile(0), 0u);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0], "A line could not be written to the batch file :C:\\My Tmp\\DvxfndX.cmd");
  EXPECT_NE(boxes[1].find("could not be closed :"), std::string::npos) << boxes[1];
  EXPECT_EQ(boxes[2], "The file could not be read C:\\GONE\\DvxfndX.cmd");
}

}  // namespace
