// The export's bytes against golden texts: the header of a search, result
// lines in the order shown (CR LF, the exact size in 16 characters, no
// archive marker), append, replace (a new file; nothing to write leaves an
// empty one), and targets that cannot be written, which are reported and
// lead back to the file dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "delvix_fixture.h"
#include "results/results.h"
#include "search/search_state.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/settings_store.h"

namespace {

std::deque<std::string> choices;  // the file dialog's answers; empty: Cancel
int dialogsShown = 0;
LONG existingAnswer = 0;
std::vector<std::string> errors;

BOOL Choose(PSZ path, ULONG cbPath) {
  ++dialogsShown;
  if (choices.empty()) return FALSE;
  std::snprintf(path, cbPath, "%s", choices.front().c_str());
  choices.pop_front();
  return TRUE;
}
LONG Ask(PCSZ, ULONG) { return existingAnswer; }
void Error(PCSZ text) { errors.push_back(text); }

class ExportTest : public DelvixFixture {
 protected:
  void SetUp() override {
    DelvixFixture::SetUp();
    LoadEnglish();
    ASSERT_TRUE(WinRegisterClass(hab, "ExportOwner", WinDefWindowProc, 0, 0));
    dialog = WinCreateWindow(HWND_OBJECT, "ExportOwner", nullptr, 0, 0, 0, 400, 200, 0, HWND_TOP,
                             503, nullptr, nullptr);
    for (int bank : {0, 10})
      for (ULONG i = 0; i < kBankLists; ++i)
        WinCreateWindow(dialog, WC_LISTBOX, nullptr, 0, 0, 0, 400, 200, dialog, HWND_TOP,
                        kBankFirstId + bank + i, nullptr, nullptr);
    hwndDlg = dialog;
    Bank = 0;
    SortColumn = kSortArrival;
    saved = ExportReport;
    ExportReport = {Choose, Ask, Error};
    choices.clear();
    errors.clear();
    dialogsShown = 0;
  }
  void TearDown() override {
    ExportReport = saved;
    hwndDlg = 0;
    WinDestroyWindow(dialog);
    DelvixFixture::TearDown();
  }

  void Add(const char* line, int64_t size, int day) {
    HitRecord rec{};
    rec.cbFile = size;
    rec.fdateLastWrite.year = 44;
    rec.fdateLastWrite.month = 3;
    rec.fdateLastWrite.day = static_cast<USHORT>(day);
    rec.ftimeLastWrite.hours = 9;
    rec.ftimeLastWrite.minutes = 5;
    std::snprintf(rec.achName, sizeof rec.achName, "%s", line);
    FillListBoxes(&rec, line, dialog, 0, 10, kSortArrival, TRUE);
  }
  std::string Read(const std::string& rel) {
    std::ifstream in(Host(rel), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  HWND dialog = 0;
  ExportHooks saved{};
};

constexpr char kRows[] =
    "02/03/2024\t09:05\t           1,234\tC:\\B.TXT\r\n"
    "01/03/2024\t09:05\t               0\tC:\\A.ZIP\\in\\m.txt\r\n"
    "03/03/2024\t09:05\t1,234,567,890,123,456\tC:\\HUGE.BIN\r\n";

TEST_F(ExportTest, RowsInOrderAppendAndReplace) {
  Add("C:\\B.TXT", 1234, 2);
  Add("C:\\A.ZIP\\in\\m.txt\tz ", 0, 1);
  Add("C:\\HUGE.BIN", 1234567890123456LL, 3);  // longer than 16: written in full

  choices = {"C:\\OUT.TXT"};
  ExportResults(dialog, FALSE);
  EXPECT_EQ(Read("c/OUT.TXT"), kRows);

  // Shown by date, descending: the lines follow the display.
  SortColumn = 1;
  SortAscending[1] = 0;
  choices = {"C:\\OUT.TXT"};
  existingAnswer = 2;  // append
  ExportResults(dialog, FALSE);
  EXPECT_EQ(Read("c/OUT.TXT"), std::string(kRows) +
                                   "03/03/2024\t09:05\t1,234,567,890,123,456\tC:\\HUGE.BIN\r\n"
                                   "02/03/2024\t09:05\t           1,234\tC:\\B.TXT\r\n"
                                   "01/03/2024\t09:05\t               0\tC:\\A.ZIP\\in\\m.txt\r\n");
  SortColumn = kSortArrival;

  // Replace leaves only the new lines; any other answer asks for a file again.
  existingAnswer = 3;
  choices = {"C:\\OUT.TXT"};
  ExportResults(dialog, FALSE);
  EXPECT_EQ(Read("c/OUT.TXT"), kRows);
  existingAnswer = 1;
  choices = {"C:\\OUT.TXT"};
  dialogsShown = 0;
  ExportResults(dialog, FALSE);
  EXPECT_EQ(dialogsShown, 2);
  EXPECT_EQ(Read("c/OUT.TXT"), kRows);
  EXPECT_TRUE(errors.empty());
}

TEST_F(ExportTest, NothingFoundWritesNothingOrAnEmptyReplacement) {
  ExportResults(dialog, FALSE);
  EXPECT_EQ(dialogsShown, 0);  // no rows, no header: no dialog
  MakeFile("c/OLD.TXT", "old lines\r\n");
  EXPECT_TRUE(ExportToFile(dialog, "C:\\OLD.TXT", 3, FALSE));
  EXPECT_EQ(Read("c/OLD.TXT"), "");
  EXPECT_FALSE(Exists("c/OLD.TXT.dx$"));
}

TEST_F(ExportTest, UnwritableTargetsAreReportedAndTheDialogComesBack) {
  Add("C:\\B.TXT", 1234, 2);
  MakeFile("c/RO.TXT", "kept\r\n");
  std::filesystem::permissions(Host("c/RO.TXT"), std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::group_read |
                                                     std::filesystem::perms::others_read);
  // The new file of a replace cannot be made: the old one stays.
  MakeFile("c/KEEP.TXT", "kept\r\n");
  MakeDir("c/KEEP.TXT.dx$");
  MakeDir("c/NOTAFILE");
  for (LONG answer : {2L, 3L}) {
    existingAnswer = answer;
    for (const char* target : {"C:\\RO.TXT", "C:\\KEEP.TXT", "C:\\NOTAFILE"}) {
      errors.clear();
      dialogsShown = 0;
      choices = {target};
      ExportResults(dialog, FALSE);
      if (answer == 2 && std::strcmp(target, "C:\\KEEP.TXT") == 0) continue;  // appends
      EXPECT_EQ(errors.size(), 1u) << target << " " << answer;
      if (!errors.empty()) {
        EXPECT_EQ(errors[0].rfind(GetMsgString(1069), 0), 0u) << errors[0];
      }
      EXPECT_EQ(dialogsShown, 2) << target;  // back to the dialog, then Cancel
    }
  }
  EXPECT_EQ(Read("c/RO.TXT"), "kept\r\n");
  EXPECT_EQ(Read("c/KEEP.TXT"), "kept\r\n02/03/2024\t09:05\t           1,234\tC:\\B.TXT\r\n");
}

TEST_F(ExportTest, HeaderLinesOfTheLastSearch) {
  SearchCriteria crit{};
  crit.flags = SCF_DATE | SCF_SIZE | SCF_ZIP;  // the text with regard to case
  crit.BeginHour = 8, crit.BeginMinute = 5, crit.BeginDay = 1, crit.BeginMonth = 2,
  crit.BeginYear = 44;
  crit.EndHour = 17, crit.EndMinute = 0, crit.EndDay = 28, crit.EndMonth = 2, crit.EndYear = 45;
  crit.MinSize = 1000;
  crit.MaxSize = SIZE_NO_BOUND;
  SearchData.drives[0] = "CD";
  SearchData.drives[1] = "E";
  SearchData.drives[2] = "";
  SearchData.drives[3] = "";
  SearchData.directory = "DATA";
  SearchData.pattern = "*.txt";
  SearchData.criteria = &crit;
  std::snprintf(SearchText, sizeof SearchText, "f(x)");
  TriHidden = 1, TriSystem = 0, TriReadOnly = 0, TriArchive = 2;
  CancelFlag = 1;
  classicflg = 0;

  auto M = [](ULONG id) { return std::string(GetMsgStringNoTilde(id)); };
  std::string golden = "*** " + M(1190) + " ***\n" + M(1020) + "\t\tCD,E,,\\DATA\\*.txt\n** " +
                       M(1021) + "\tf(x)(" + M(1119) + ")\n** " + M(1023) + ":\t\t\tH=" + M(1230) +
                       " S=" + M(1121) + " R=" + M(1121) + " A=" + M(1231) + " \n** " + M(1218) +
                       ":\t8:5 1/2/2024 - 17:0 28/2/2025\n** " + M(1217) + ":\t1000 - MAX\n** " +
                       M(1226) + ":\n";
  choices = {"C:\\HEAD.TXT"};
  ExportResults(dialog, TRUE);  // nothing found: the header alone
  EXPECT_EQ(Read("c/HEAD.TXT"), golden);

  // Without regard to case the text stands alone; an empty text and the
  // " (none)" entry of the list.
  crit.flags = SCF_IGNORECASE;
  CancelFlag = 0;
  TriHidden = TriArchive = 0;
  SearchData.directory = "";
  const std::string none = GetMsgString(1112);
  struct Case {
    std::string text;
    std::string line4;
  } cases[] = {
      {"f(x)", "** " + M(1021) + "\tf(x)\n"},
      {"", "** " + M(1021) + "\t" + none + "\n"},
      {none, ""},
  };
  for (const Case& c : cases) {
    std::snprintf(SearchText, sizeof SearchText, "%s", c.text.c_str());
    choices = {"C:\\HEAD.TXT"};
    existingAnswer = 3;
    ExportResults(dialog, TRUE);
    EXPECT_EQ(Read("c/HEAD.TXT"), M(1020) + "\t\tCD,E,,*.txt\n" + c.line4) << c.text;
  }
  SearchData = SEARCHDATA{};
  SearchText[0] = '\0';
}

}  // namespace
