// A PM thread with the Qt backend offscreen and a layer fixture below the
// build tree (drives, prefix), a dialog made from items in code, and an
// owner procedure that records notifications, commands and draw requests.
#pragma once

#include <dialog.h>
#include <os2pm.h>
#include <templates.h>

#include <QApplication>
#include <functional>
#include <vector>

#include "os2/fixture.h"
#include "pm_fixture.h"

struct Notice {
  USHORT id;
  USHORT code;
  bool operator==(const Notice&) const = default;
};

struct OwnerRecord {
  std::vector<Notice> controls;  // WM_CONTROL
  std::vector<ULONG> messages;   // every message number, in order
  std::vector<USHORT> commands;  // WM_COMMAND ids
  std::vector<OWNERITEM> draws;  // WM_DRAWITEM records as they arrived
  std::function<MRESULT(HWND, ULONG, MPARAM, MPARAM, bool&)> hook;  // may answer first
  void Clear() {
    controls.clear();
    messages.clear();
    commands.clear();
    draws.clear();
  }
};

OwnerRecord& Owner();
MRESULT RecordingOwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

class ControlsTest : public LayerFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A visible dialog of 200 x 150 dialog units holding the items; its
  // procedure records into Owner().
  HWND Dialog(std::vector<os2res::DlgItem> items);
  void Pump();  // lets the toolkit and the queue handle what is pending

  HAB hab = 0;
  HMQ hmq = 0;
  HWND dlg = 0;
};

// ControlsTest with the demo resources (PmDemo.dll beside the test programs).
class DemoModuleTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    ASSERT_EQ(DosLoadModule(nullptr, 0, "PmDemo", &hmod), 0u);
  }
  void TearDown() override {
    ControlsTest::TearDown();
    if (hmod) DosFreeModule(hmod);
  }
  HMODULE hmod = 0;
};
