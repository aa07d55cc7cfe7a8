// A system for the main-window and drive-button tests: the fixture's drives
// with the built language modules on F: (LIBPATH names it), the desktop's
// data below the fixture, an anchor block and queue on the test thread, and
// the fixed-English boxes recorded instead of shown.
#pragma once

#include <os2.h>

#include <functional>
#include <string>
#include <vector>

#include "os2/fixture.h"

class DelvixFixture : public LayerFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Drive table with "{dist}" standing for the install source; LIBPATH=F:\.
  void UseSystem(const std::string& drives);
  // Loads DvxfndEN into langhmod.
  void LoadEnglish();
  // Gives up the test thread's queue, for code that creates its own.
  void ReleaseQueue();
  // Serves the thread's queue until pred holds or the safety limit passes.
  bool Pump(const std::function<bool()>& pred, int limitMs = 5000);

  HAB hab_ = 0;
  HMQ hmq_ = 0;
};

std::vector<std::string>& RecordedBoxes();
