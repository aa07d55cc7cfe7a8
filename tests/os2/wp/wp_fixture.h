// A desktop of one test: HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and the desktop
// folder below the fixture's root, and a presentation manager queue.
#pragma once

#include <os2.h>

#include <string>
#include <vector>

#include "os2/fixture.h"

class DesktopFixture : public LayerFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string DataHome() const { return Host("home/.local/share"); }
  std::string Trash() const { return DataHome() + "/Trash"; }
  std::string DesktopDir() const { return Host("home/Desktop"); }
  // Lines the recorder wrote, empty when it did not run.
  std::vector<std::string> RecorderLines() const;
  std::string RecorderLog() const { return Host("recorder.log"); }

  HAB hab = 0;
  HMQ hmq = 0;
};

// The key=value lines of a .trashinfo or .desktop file.
std::vector<std::string> FileLines(const std::string& path);
