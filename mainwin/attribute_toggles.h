// The tri-state attribute buttons (308-316) of the search dialog and the
// extended-attribute name list that button 316 brings up in place of the
// text box.
#pragma once

#include <os2.h>

// Commands 308, 310, 312, 314 and 316: the caption goes "" -> "+" -> "-".
// FALSE for other commands.
BOOL OnAttributeCommand(HWND hwndDialog, USHORT id);
// On closing: the name list goes back to its file when it was read.
void SaveEaNameList(HWND hwndDialog);
