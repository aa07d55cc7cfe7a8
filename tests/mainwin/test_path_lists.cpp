// Environment path lists: the conversion of "%NAME%pattern", the entries
// handed out one by one, the last component moved into the filter, and
// LIBPATH read from CONFIG.SYS; the extended-attribute name file read and
// written back, and the environment names offered for path lists.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "delvix_fixture.h"
#include "settings/ea_list.h"
#include "settings/lang_text.h"
#include "settings/path_lists.h"

namespace {

// Calls the path-list and attribute-list functions directly and compares what they leave in
// caller-supplied buffers, list boxes and files. The conversion and the filter move rewrite their
// input text in place, so their cases are copied into writable buffers. Parsing a list is
// stateful: the first call gets the list, and later calls continue in it without being given it
// again. Files made under "c/" are the ones the functions open as C:, and Items turns a list box
// into strings so that content and order are compared together.
class PathListTest : public DelvixFixture {};

TEST_F(PathListTest, ConvertsNameAndPattern) {
  setenv("DVXLIST", "C:\\A;D:\\B", 1);
  struct Case {
    const char* text;
    ULONG result;
    const char* value;
    // A lone "*" becomes "*.*", doubled percent signs count as one, and a "%" after the pattern
    // ends it. An unknown variable still returns 1 with an empty value; 0 is for text holding no
    // name, such as "%%%".
    const char* filter;
  } cases[] = {
      {"%DVXLIST%\\*.exe", 1, "C:\\A;D:\\B", "*.exe"},
      {"%DVXLIST%", 1, "C:\\A;D:\\B", ""},
      {"%DVXLIST%*", 1, "C:\\A;D:\\B", "*.*"},
      {"%%DVXLIST%%*.c%rest", 1, "C:\\A;D:\\B", "*.c"},
      {"%NOSUCHVARIABLE%\\x", 1, "", "x"},
      {"%%%", 0, "", ""},
      {"%LIBPATH%\\*.dll", 1, "F:\\;", "*.dll"},
  };
  for (const Case& c : cases) {
    // The text buffer has list size because the value replaces the shorter name in it. The "junk"
    // shows that the filter is overwritten even when the result is empty.
    CHAR text[kPathListSize], filter[kEnvTextSize] = "junk";
    std::strcpy(text, c.text);
    EXPECT_EQ(ConvertEnvToFileNames(text, filter), c.result) << c.text;
    EXPECT_STREQ(text, c.value) << c.text;
    EXPECT_STREQ(filter, c.filter) << c.text;
  }
}

TEST_F(PathListTest, EntriesOneByOneSkippingDotEntries) {
  // The first entry keeps its drive, "C:\OS2"; later ones come back without it, the letter going
  // into the drive buffer.
  EXPECT_STREQ(ParseFirstFileInList(".;.\\X;C:\\OS2;D:\\;.\\Y;E:;C:\\OS2\\SYSTEM"), "C:\\OS2");
  std::vector<std::string> entries, drives;
  CHAR drive[2];
  // An empty string ends the list. "D:\" and "E:" both give "\", so a root directory does not end
  // the loop early.
  for (PCSZ e = ParseNextFileInList(drive); e[0]; e = ParseNextFileInList(drive)) {
    entries.push_back(e);
    drives.push_back(drive);
  }
  EXPECT_EQ(entries, (std::vector<std::string>{"\\", "\\", "OS2\\SYSTEM"}));
  EXPECT_EQ(drives, (std::vector<std::string>{"D", "E", "C"}));
  EXPECT_STREQ(ParseFirstFileInList(""), "");
  EXPECT_STREQ(ParseFirstFileInList(".;.."), "");
}

TEST_F(PathListTest, LastComponentMovesIntoTheFilter) {
  struct Case {
    const char* path;
    const char* rest;
    const char* filter;
  } cases[] = {{"OS2\\SYSTEM", "OS2", "SYSTEM"}, {"OS2", "", "OS2"}, {"\\", "", ""}};
  for (const Case& c : cases) {
    CHAR path[CCHMAXPATH], filter[CCHMAXPATH];
    std::strcpy(path, c.path);
    EXPECT_STREQ(MoveToFilter(path, filter), c.filter);
    EXPECT_STREQ(path, c.rest);
  }
}

TEST_F(PathListTest, LibPathStatementOfConfigSys) {
  CHAR dest[kPathListSize] = "unchanged";
  // The keyword matches in either case, the first statement wins over the second, and the line end
  // is not copied.
  MakeFile("c/CONFIG.SYS", "REM x\r\nlibpath=C:\\OS2\\DLL;F:\\;\r\nLIBPATH=second\r\n");
  EXPECT_EQ(GetLibPath(dest), 0);
  EXPECT_STREQ(dest, "C:\\OS2\\DLL;F:\\;");
  std::strcpy(dest, "unchanged");
  // A last line without a line end is not taken. The result is 0 here too, so only the untouched
  // buffer tells that nothing was found.
  MakeFile("c/CONFIG.SYS", "REM none\r\nLIBPATH=no line end");
  EXPECT_EQ(GetLibPath(dest), 0);
  EXPECT_STREQ(dest, "unchanged");
}

std::vector<std::string> Items(HWND list) {
  std::vector<std::string> out;
  LONG n = SHORT1FROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0));
  for (LONG i = 0; i < n; ++i) {
    CHAR text[200] = "";
    WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof text), MPFROMP(text));
    out.push_back(text);
  }
  return out;
}

TEST_F(PathListTest, EaNameFileRoundTrip) {
  LoadEnglish();
  HWND list = WinCreateWindow(HWND_OBJECT, WC_LISTBOX, nullptr, 0, 0, 0, 100, 100, 0, HWND_TOP, 502,
                              nullptr, nullptr);
  ASSERT_NE(list, 0u);
  // The blank line becomes the empty entry and "#" lines are skipped. Unlike the LIBPATH line, the
  // unterminated ".ICON" counts.
  MakeFile("c/EA.TXT", "# comment\r\n.TYPE\r\n\r\nUSER.B\r\n#x\r\n.ICON");
  EXPECT_EQ(ReadList("C:\\EA.TXT", list), 1u);
  const std::string none = GetMsgString(1112);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"", none, ".ICON", ".TYPE", "USER.B"}));

  EXPECT_EQ(WriteList("C:\\DvxfndEA.txt", list), 1u);
  std::string written = ReadFile("c/DvxfndEA.txt");
  // A reverse search from position 0 can match only at the very start, so this also proves that
  // the header comes first.
  EXPECT_EQ(written.rfind("# This file supplies a list of EA's that can be used in Delvix.\r\n", 0),
            0u);
  EXPECT_NE(written.find("# A line should contain only one EA and no trailing spaces \r\n"),
            std::string::npos);
  EXPECT_EQ(written.find(none), std::string::npos);  // the list's own entry stays out

  HWND again = WinCreateWindow(HWND_OBJECT, WC_LISTBOX, nullptr, 0, 0, 0, 100, 100, 0, HWND_TOP,
                               502, nullptr, nullptr);
  EXPECT_EQ(ReadList("C:\\DvxfndEA.txt", again), 1u);
  // The lists agree because the "#" header is skipped on reading and the list's own entry, left
  // out of the file, is added again.
  EXPECT_EQ(Items(again), Items(list));
  EXPECT_EQ(ReadList("C:\\MISSING.TXT", again), 0u);

  // 127 characters a read: a longer line gives a name per run of them.
  HWND split = WinCreateWindow(HWND_OBJECT, WC_LISTBOX, nullptr, 0, 0, 0, 100, 100, 0, HWND_TOP,
                               502, nullptr, nullptr);
  MakeFile("c/LONG.TXT", std::string(130, 'L') + "\r\n");
  EXPECT_EQ(ReadList("C:\\LONG.TXT", split), 1u);
  // 130 characters give runs of 127 and 3; the shorter run sorts first.
  EXPECT_EQ(Items(split),
            (std::vector<std::string>{none, std::string(3, 'L'), std::string(127, 'L')}));
  WinDestroyWindow(split);
  WinDestroyWindow(list);
  WinDestroyWindow(again);
}

TEST_F(PathListTest, EnvironmentNamesWithDriveValues) {
  HWND dialog = WinCreateWindow(HWND_OBJECT, WC_LISTBOX, nullptr, 0, 0, 0, 10, 10, 0, HWND_TOP, 1,
                                nullptr, nullptr);
  // The function is given just the dialog, so the box has to be its child with id 529.
  HWND box = WinCreateWindow(dialog, WC_LISTBOX, nullptr, 0, 0, 0, 100, 100, dialog, HWND_TOP, 529,
                             nullptr, nullptr);
  ASSERT_NE(box, 0u);
  PCSZ env[] = {"PATH=C:\\OS2;D:\\BIN", "HOME=/root", "X=", "DPATH=D:\\", nullptr};
  EXPECT_EQ(GetEnvPaths(env, dialog), 0u);
  // HOME and X drop out for want of a drive in their values, while LIBPATH is offered although the
  // array lacks it.
  EXPECT_EQ(Items(box), (std::vector<std::string>{"%DPATH%", "%LIBPATH%", "%PATH%"}));
  // Destroying the parent destroys the child box as well.
  WinDestroyWindow(dialog);
}

}  // namespace
