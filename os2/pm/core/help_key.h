// The help key: F1 asks for help for the window with the focus, wherever the
// focus is, as the system's own accelerator does in PM. The help manager
// hooks in here (PM's help hook) to show the panel of that window.
#pragma once

#include <os2.h>

namespace pm {

// Given the window with the focus: true when the help manager showed help
// for it.
using HelpHook = bool (*)(HWND focus);
void SetHelpHook(HelpHook hook);

// The key was pressed: the hook answers first; without an answer WM_HELP
// is posted to the window with the focus (else the active window), whose
// default processing passes it on to its owner.
void HelpKey();

}  // namespace pm
