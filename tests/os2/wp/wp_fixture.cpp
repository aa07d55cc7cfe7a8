/*
 * Gives each desktop test its own home, data and configuration paths below the fixture's root,
 * puts the recorder in place of the terminal and file manager, and opens a message queue that
 * TearDown closes again.
 */
#include "wp_fixture.h"

#include <cstdlib>
#include <fstream>

void DesktopFixture::SetUp() {
  LayerFixture::SetUp();
  MakeDir("home");
  setenv("HOME", Host("home").c_str(), 1);
  setenv("XDG_DATA_HOME", DataHome().c_str(), 1);
  setenv("XDG_CONFIG_HOME", Host("home/.config").c_str(), 1);
  setenv("XDG_DESKTOP_DIR", DesktopDir().c_str(), 1);
  setenv("RECORDER_LOG", RecorderLog().c_str(), 1);
  // TearDown does not restore the environment, so a value set by an earlier test in the process
  // would carry over.
  unsetenv("RECORDER_EXIT");
  setenv("DELVIX_TERMINAL", RECORDER_PATH, 1);
  setenv("DELVIX_FILE_MANAGER", RECORDER_PATH " --view %v %d", 1);
  // The recorder ends at once; waiting for it however slow the machine is
  // makes every start see its exit code.
  setenv("DELVIX_START_GRACE_MS", "30000", 1);
  hab = WinInitialize(0);
  ASSERT_NE(hab, 0u);
  hmq = WinCreateMsgQueue(hab, 0);
  ASSERT_NE(hmq, 0u);
}

void DesktopFixture::TearDown() {
  // An assertion can end SetUp early and leave either handle zero. The queue goes before the
  // anchor block it was created with.
  if (hmq) WinDestroyMsgQueue(hmq);
  if (hab) WinTerminate(hab);
  LayerFixture::TearDown();
}

std::vector<std::string> FileLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  // A file that cannot be opened gives an empty vector, not an error.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> DesktopFixture::RecorderLines() const { return FileLines(RecorderLog()); }
