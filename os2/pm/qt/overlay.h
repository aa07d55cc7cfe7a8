// Drawing on a control: the control's own widget paints itself, and what a
// program draws through the control's presentation space lies on top of it
// in a transparent picture until the control next repaints.
#pragma once

#include "qt_backend.h"

namespace pmqt {

// Gives a control's widget a transparent drawing layer.
void AddOverlay(HWND hwnd, QWidget* control);
// Clears the layer (the control repaints as itself).
void ClearOverlay(HWND hwnd);

}  // namespace pmqt
