// The elapsed-time text in the language's words.
#include "delvix_fixture.h"
#include "mainwin/status.h"

namespace {

class StatusTest : public DelvixFixture {
 protected:
  void SetUp() override {
    DelvixFixture::SetUp();
    LoadEnglish();
  }
};

TEST_F(StatusTest, ElapsedTimeTexts) {
  const struct {
    LONG tenths;
    const char* text;
  } cases[] = {
      {1874, "Time: 3 min 7 s"},   // minutes form: no tenths
      {426, "Time: 42.6 s"},       // seconds form: separator without spaces
      {36000, "Time: 1 h 0 min"},  // exactly one hour: the hours form
      {0, "Time: 0.0 s"},
  };
  for (const auto& c : cases) {
    CHAR text[64];
    FormatElapsedTime(c.tenths, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.tenths;
  }
}

}  // namespace
