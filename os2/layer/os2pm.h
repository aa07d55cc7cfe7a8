// Services of the presentation manager's Qt backend for the layer's other
// parts and for tests: window pictures, bitmaps made in code, and running
// the toolkit's pending events. Program code never includes this header.
#pragma once

#include <os2.h>

#include <cstdint>
#include <string>
#include <vector>

namespace os2layer {

// The window and its children as shown, rendered now (any thread).
bool SaveWindowPng(HWND hwnd, const std::string& hostPath);
// Its pixels, top row first, as 0xAARRGGBB.
bool GrabWindowPixels(HWND hwnd, int& width, int& height, std::vector<uint32_t>& argb);

// A bitmap handle for pixels made in code (rows top first, 0xAARRGGBB).
HBITMAP CreateBitmapFromPixels(int width, int height, const uint32_t* argb);

// On the PM thread: lets the toolkit handle what is pending (paints, layout).
void ProcessPendingEvents();

}  // namespace os2layer
