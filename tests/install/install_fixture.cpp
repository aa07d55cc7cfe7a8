// The installer's test system and the timer that answers its boxes.
#include "install/install_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Install/install.h"
#include "Install/install_ids.h"

// Fontconfig keeps a cache for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

constexpr ULONG TID_ANSWER = 78;
constexpr PCSZ kAnswerClass = "InstallTestAnswers";
// These live at file level because the window procedure is a plain function that gets no fixture
// pointer; SetUp empties them, since they outlast a single test.
std::vector<ULONG> answers;
std::vector<std::string> boxes;
HWND hwndAnswers = 0;
// The timer can tick again before the posted press has closed a box. Remembering its handle makes
// each box use up one answer; it is cleared once no box is up, so a later box with the same handle
// is answered too.
HWND hwndAnswered = 0;

MRESULT AnswerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_TIMER && SHORT1FROMMP(mp1) == TID_ANSWER) {
    if (MyMsgHwnd != 0 && MyMsgHwnd != hwndAnswered) {
      CHAR sz[1024];
      WinQueryDlgItemText(MyMsgHwnd, IDT_BOX_TEXT, sizeof sz, sz);
      boxes.push_back(sz);
      hwndAnswered = MyMsgHwnd;
      ULONG button = DID_CANCEL;
      // A box with no answer left is cancelled and reported, so the test fails instead of waiting
      // forever.
      if (!answers.empty()) {
        button = answers.front();
        answers.erase(answers.begin());
      } else {
        ADD_FAILURE() << "unexpected box: " << sz;
      }
      WinPostMsg(MyMsgHwnd, WM_COMMAND, MPFROMSHORT(button), 0);
    }
    if (MyMsgHwnd == 0) hwndAnswered = 0;
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void InstallFixture::SetUp() {
  LayerFixture::SetUp();
  UseDrives(std::string("C={root}/c,boot;D={root}/d;F=") + DELVIX_DIST_DIR);
  MakeDir("d");
  ::hab = WinInitialize(0);
  ASSERT_NE(::hab, 0u);
  hmq = WinCreateMsgQueue(::hab, 0);
  Language = 0;
  MapDrives();
  answers.clear();
  boxes.clear();
  hwndAnswered = 0;
  WinRegisterClass(::hab, kAnswerClass, AnswerProc, 0, 0);
  hwndAnswers = WinCreateWindow(HWND_OBJECT, kAnswerClass, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1,
                                nullptr, nullptr);
  WinStartTimer(::hab, hwndAnswers, TID_ANSWER, 20);
  // The log lies on D:, so the drive table and its directory must exist first.
  ASSERT_EQ(OpenLog("D:\\log"), 0);
}

void InstallFixture::TearDown() {
  CloseLog();
  // A leftover answer means that an expected box never came up.
  EXPECT_TRUE(answers.empty()) << answers.size() << " answers were not used";
  WinStopTimer(::hab, hwndAnswers, TID_ANSWER);
  WinDestroyWindow(hwndAnswers);
  WinDestroyMsgQueue(hmq);
  WinTerminate(::hab);
  LayerFixture::TearDown();
}

void InstallFixture::Answer(std::vector<ULONG> buttons) { answers = std::move(buttons); }

const std::vector<std::string>& InstallFixture::Boxes() const { return boxes; }

// Each line ends at CR LF, which is dropped: in "ab\r\ncd\r\n" the first end is 2 and the next
// line starts at 4.
std::vector<std::string> InstallFixture::LogLines() {
  std::ifstream in(Host("d/log"), std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::vector<std::string> lines;
  std::string s = all.str();
  for (size_t at = 0; at < s.size();) {
    size_t end = s.find("\r\n", at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "log line without CR LF: " << s.substr(at);
      break;
    }
    lines.push_back(s.substr(at, end - at));
    at = end + 2;
  }
  if (!lines.empty()) lines.erase(lines.begin());  // the dated header
  return lines;
}
