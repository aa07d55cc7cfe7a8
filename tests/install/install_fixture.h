// A system for the installer's tests: drives C: (boot) and D: below the
// test's root, the install source (the built dist) on F:, and a timer that
// answers the installer's message boxes from a list while they are up.
#pragma once

#include <os2.h>

#include <string>
#include <vector>

#include "os2/fixture.h"

class InstallFixture : public LayerFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Buttons to press in the next boxes, in order: 181, 182, 183 (left to
  // right) or DID_CANCEL for Escape.
  void Answer(std::vector<ULONG> buttons);
  // Texts of the boxes shown so far.
  const std::vector<std::string>& Boxes() const;
  // The lines of the install log at D:\log (opened by OpenLog in SetUp).
  std::vector<std::string> LogLines();

  HMQ hmq = 0;
};

// The box's buttons by the answer they give in a set.
constexpr ULONG kLeft = 181, kMiddle = 182, kRight = 183;
