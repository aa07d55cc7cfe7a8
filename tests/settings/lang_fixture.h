// A system for the language tests: the built language modules on drive F:,
// the stale test module on drive E:, LIBPATH in CONFIG.SYS naming them, and
// the fixed-English boxes recorded instead of shown.
#pragma once

#include <os2.h>

#include <string>
#include <vector>

#include "os2/fixture.h"

class LangFixture : public LayerFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // LIBPATH=F:\ (the built modules), with the stale module's directory
  // before it when staleFirst is set.
  void WriteConfigSys(bool staleFirst, const std::string& extraLines = "");
};

// Texts of the fixed-English boxes shown since the test began.
std::vector<std::string>& RecordedBoxes();
