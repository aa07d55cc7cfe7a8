// Accelerator translation for the backend's keyboard input.
#pragma once

#include <os2.h>

namespace pm {

// True when a key of a WM_CHAR to hwnd is an accelerator of the frame above
// it; frame and cmd then name the WM_COMMAND to post.
bool TranslateAccel(HWND hwnd, USHORT fs, USHORT ch, USHORT vk, HWND& frame, USHORT& cmd);

}  // namespace pm
