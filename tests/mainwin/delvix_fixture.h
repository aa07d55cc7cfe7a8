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
  // The program's directory C:\DELVIX, where the whole-program tests start
  // Delvix.exe from, with the English help file in it.
  void PlaceProgramDirectory();
  // Gives up the test thread's queue, for code that creates its own.
  void ReleaseQueue();
  // Serves the thread's queue until pred holds or the safety limit passes.
  bool Pump(const std::function<bool()>& pred, int limitMs = 5000);

  HAB hab_ = 0;
  HMQ hmq_ = 0;
};

std::vector<std::string>& RecordedBoxes();

// The action boxes (copy, move, rename, delete, edit, execute) a test
// provokes, recorded instead of shown once it calls RecordActionBoxes (from
// SetUp, after the fixture's); each is answered with ActionBoxAnswer(),
// MBID_OK unless the test says otherwise. The fixture's TearDown puts the
// program's box back.
void RecordActionBoxes();
std::vector<std::string>& ActionBoxes();
ULONG& ActionBoxAnswer();

// A script run inside the whole program: the main window is subclassed at
// start-up step 10, and delayMs after step 15 the script runs from a timer
// of the main window; it ends the program itself (CMD_EXIT). A tick, if
// given, runs every 50 ms from step 15 on (a test's "user" answering boxes
// or working an open dialog). Tests start the program with DelvixMain after
// StartScript and call StopScript after it.
void StartScript(void (*script)(), void (*tick)() = nullptr, ULONG delayMs = 400);
// Runs the whole program as C:\DELVIX\Delvix.exe, without arguments, and
// returns its exit code.
int RunDelvix();
void StopScript();
// From a tick: answers the program's open message box OK, as a user would,
// and keeps its text behind prefix in boxes.
void AnswerOpenBox(std::vector<std::string>& boxes, const std::string& prefix);
// Serves the program's queue from inside the script until pred holds or
// limitMs pass; false in the second case.
bool PumpProgram(const std::function<bool()>& pred, ULONG limitMs = 10000);
