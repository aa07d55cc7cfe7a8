// The system message box. The core owns the call, so that a program without
// visible windows (a command-line tool) can report through it; a backend
// that shows windows installs the box it draws.
#pragma once

#include <os2.h>

namespace pm {

using MessageBoxHandler = ULONG (*)(HWND hwndParent, HWND hwndOwner, PCSZ text, PCSZ caption,
                                    ULONG idWindow, ULONG flStyle);
void SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace pm
