// A script run inside the whole program started offscreen: it starts from
// a timer on the client once the program is up and ends the program with
// its Exit command. The message boxes the program shows meanwhile are
// answered OK and their texts kept, except the wait for the bank clearing,
// which closes by itself.
#pragma once

#include <os2.h>

#include <functional>
#include <string>
#include <vector>

// Built on StartScript (delvix_fixture.h), whose PumpProgram serves the
// program's queue from inside the script.
// Hooks the script into the program's start-up; Remove undoes it.
void InstallProgramScript(void (*script)());
void RemoveProgramScript();
// Texts of the boxes answered so far.
std::vector<std::string>& ScriptBoxes();
std::string DlgItemText(HWND dlg, ULONG id);
