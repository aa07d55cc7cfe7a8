// Folders opened in the file manager, program objects as launchers, and the
// task list.
#include <unistd.h>

#include <algorithm>

#include "launcher.h"
#include "wp_fixture.h"

namespace {

// Checks how desktop objects reach the host system and how windows appear in the task list.
// Opening a folder starts the recorder program, and its logged arguments show the view and
// directory requested. Program objects are checked by reading back the launcher files they
// produce, with Value picking out single keys. The switch list test creates its own frames, lists
// them, activates one and destroys both.
class ObjectsTest : public DesktopFixture {};

// Returns the text after the first line that starts with "key=", so later equals signs stay in the
// value. "(missing)" tells an absent key from one with an empty value.
std::string Value(const std::vector<std::string>& lines, const std::string& key) {
  for (const auto& l : lines)
    if (l.rfind(key + "=", 0) == 0) return l.substr(key.size() + 1);
  return "(missing)";
}

}  // namespace

TEST_F(ObjectsTest, FoldersOpenInTheirViews) {
  MakeDir("c/DATA");
  HOBJECT folder = WinQueryObject("C:\\DATA");
  ASSERT_NE(folder, 0u);
  EXPECT_TRUE(WinOpenObject(folder, OPEN_CONTENTS, TRUE));
  EXPECT_TRUE(WinOpenObject(folder, OPEN_DETAILS, TRUE));
  EXPECT_TRUE(WinOpenObject(folder, OPEN_TREE, TRUE));
  EXPECT_TRUE(WinOpenObject(WinQueryObject("<WP_DESKTOP>"), OPEN_CONTENTS, TRUE));
  std::string dir = Host("c/DATA");
  // The log gathers all four runs in the order of the calls, so this comparison must come before
  // any further open. The contents view is passed on as "icons".
  EXPECT_EQ(RecorderLines(),
            (std::vector<std::string>{
                "argv:", "--view", "icons",   dir,          "tail:(unset)", "end",
                "argv:", "--view", "details", dir,          "tail:(unset)", "end",
                "argv:", "--view", "tree",    dir,          "tail:(unset)", "end",
                "argv:", "--view", "icons",   DesktopDir(), "tail:(unset)", "end"}));

  // The recorder exits with this code after starting normally, so the open has to notice a child
  // that fails, not just one that cannot be started.
  setenv("RECORDER_EXIT", "3", 1);  // a file manager that fails at once
  EXPECT_FALSE(WinOpenObject(folder, OPEN_CONTENTS, TRUE));
  EXPECT_FALSE(WinOpenObject(0x7777, OPEN_CONTENTS, TRUE));
}

TEST_F(ObjectsTest, ProgramObjectBecomesLauncherAndIsReplaced) {
  MakeFile("c/My Tools/DELVIX.EXE");
  HOBJECT h = WinCreateObject("WPProgram", "Delvix", "EXENAME=C:\\My Tools\\DELVIX.EXE;PROGTYPE=PM",
                              "<WP_DESKTOP>", CO_REPLACEIFEXISTS);
  ASSERT_NE(h, 0u);
  std::string name = os2wp::LauncherFileName("Delvix");
  std::string menu = DataHome() + "/applications/" + name;
  auto lines = FileLines(menu);
  // The launcher is written twice with the same contents, once for the application menu and once
  // on the desktop.
  EXPECT_EQ(lines, FileLines(DesktopDir() + "/" + name));
  EXPECT_EQ(lines.at(0), "[Desktop Entry]");
  EXPECT_EQ(Value(lines, "Type"), "Application");
  EXPECT_EQ(Value(lines, "Name"), "Delvix");
  // The space in "My Tools" forces quotes in Exec, while Path takes the directory without them.
  // The path without a space further down stays unquoted.
  EXPECT_EQ(Value(lines, "Exec"), "\"" + Host("c/My Tools/DELVIX.EXE") + "\"");
  EXPECT_EQ(Value(lines, "Path"), Host("c/My Tools"));
  EXPECT_EQ(Value(lines, "Terminal"), "false");
  EXPECT_EQ(access(menu.c_str(), X_OK), 0);

  // The same identity again replaces the launcher; failing if it exists refuses.
  MakeFile("c/NEW/DELVIX.EXE");
  // The file name comes from the title here, so the new program must show up in the same file as
  // before.
  ASSERT_NE(WinCreateObject("WPProgram", "Delvix", "EXENAME=C:\\NEW\\DELVIX.EXE;PROGTYPE=PM",
                            "<WP_DESKTOP>", CO_REPLACEIFEXISTS),
            0u);
  EXPECT_EQ(Value(FileLines(menu), "Exec"), Host("c/NEW/DELVIX.EXE"));
  EXPECT_EQ(WinCreateObject("WPProgram", "Delvix", "EXENAME=C:\\NEW\\DELVIX.EXE", "<WP_DESKTOP>",
                            CO_FAILIFEXISTS),
            0u);

  // An object id names it; text-mode programs run in a terminal.
  ASSERT_NE(WinCreateObject("WPProgram", "Shell",
                            "EXENAME=C:\\NEW\\DELVIX.EXE;PROGTYPE=WINDOWABLEVIO;"
                            "PARAMETERS=/K \"a b\";OBJECTID=<DVX_SHELL>",
                            "<WP_DESKTOP>", CO_REPLACEIFEXISTS),
            0u);
  // With an OBJECTID the file is named after the id and not after the title "Shell". The
  // parameters are appended as given, with their quotes.
  auto shell = FileLines(DataHome() + "/applications/" + os2wp::LauncherFileName("<DVX_SHELL>"));
  EXPECT_EQ(Value(shell, "Terminal"), "true");
  EXPECT_EQ(Value(shell, "Exec"), Host("c/NEW/DELVIX.EXE") + " /K \"a b\"");
  EXPECT_NE(WinQueryObject("<DVX_SHELL>"), 0u);

  // Another class is refused even with a usable EXENAME, and the next call shows that a program
  // object without EXENAME is refused too.
  EXPECT_EQ(WinCreateObject("WPFolder", "Delvix", "EXENAME=C:\\NEW\\DELVIX.EXE", "<WP_DESKTOP>",
                            CO_REPLACEIFEXISTS),
            0u);
  EXPECT_EQ(
      WinCreateObject("WPProgram", "Delvix", "PROGTYPE=PM", "<WP_DESKTOP>", CO_REPLACEIFEXISTS),
      0u);
}

TEST(LauncherExec, QuotesAndEscapesArguments) {
  struct Case {
    // Backslashes are escaped in two layers. The argument a\b becomes a\\b inside the quotes and
    // a\\\\b in the file, and the backslash put before $ or a quote is doubled likewise. A percent
    // sign is doubled without quotes, and an empty argument needs quotes to survive.
    std::vector<std::string> argv;
    const char* exec;  // as written in the file
  } cases[] = {
      {{"/opt/dvx/delvix"}, "/opt/dvx/delvix"},
      {{"/opt/a b/x", "--flag"}, "\"/opt/a b/x\" --flag"},
      {{"/x", "50%"}, "/x 50%%"},
      {{"/x", "a\\b"}, "/x \"a\\\\\\\\b\""},
      {{"/x", "$HOME", "say \"hi\""}, "/x \"\\\\$HOME\" \"say \\\\\"hi\\\\\"\""},
      {{"/x", ""}, "/x \"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(os2wp::ExecValue(c.argv), c.exec);
}

TEST_F(ObjectsTest, SwitchListHoldsTheFramesAndSwitches) {
  ASSERT_TRUE(WinRegisterClass(hab, "WpTestClient", WinDefWindowProc, 0, 0));
  std::string longTitle(61, 'x');
  // The title is now 61 + 2 + 2 = 65 bytes. The list is expected to hold 63, which ends just after
  // the first é.
  longTitle += "\xC3\xA9\xC3\xA9";  // the cut must not split a character
  HWND frames[2];
  const char* titles[2] = {"First", longTitle.c_str()};
  for (int i = 0; i < 2; ++i) {
    ULONG flags = FCF_TITLEBAR | FCF_TASKLIST;
    HWND client;
    frames[i] = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "WpTestClient", titles[i], 0,
                                   0, 0, &client);
    ASSERT_NE(frames[i], 0u);
  }
  // Without a block the call only returns the number of entries, which then sizes the buffer.
  ULONG count = WinQuerySwitchList(hab, nullptr, 0);
  ASSERT_EQ(count, 2u);
  // Four bytes for the count and 100 for each entry, so 204 for two. The 104 bytes passed later
  // hold just one.
  std::vector<BYTE> block(count * 100 + 4);
  auto* list = reinterpret_cast<PSWBLOCK>(block.data());
  ASSERT_EQ(WinQuerySwitchList(hab, list, block.size()), 2u);
  EXPECT_EQ(list->cswentry, 2u);
  std::vector<HWND> listed{list->aswentry[0].swctl.hwnd, list->aswentry[1].swctl.hwnd};
  // Both sides are sorted because the test does not depend on the order of the list. The titles
  // are matched by handle for the same reason.
  std::sort(listed.begin(), listed.end());
  std::vector<HWND> expected{frames[0], frames[1]};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
  for (ULONG i = 0; i < 2; ++i) {
    const SWCNTRL& s = list->aswentry[i].swctl;
    std::string title = s.szSwtitle;
    if (s.hwnd == frames[0])
      EXPECT_EQ(title, "First");
    else
      EXPECT_EQ(title, longTitle.substr(0, 63));
    EXPECT_EQ(s.idProcess, static_cast<PID>(getpid()));
  }

  // A block with room for one entry gets one.
  EXPECT_EQ(WinQuerySwitchList(hab, list, 104), 1u);
  // The count in the block gives the entries filled in, not the windows that exist.
  EXPECT_EQ(list->cswentry, 1u);

  HSWITCH sw = WinQuerySwitchHandle(frames[0], 0);
  ASSERT_NE(sw, 0u);
  // Zero means success here. The first frame must become active although the second was created
  // after it.
  EXPECT_EQ(WinSwitchToProgram(sw), 0u);
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), frames[0]);
  EXPECT_NE(WinSwitchToProgram(0x4242), 0u);
  for (HWND f : frames) WinDestroyWindow(f);
  EXPECT_EQ(WinQuerySwitchList(hab, nullptr, 0), 0u);
}
