// Mnemonics of dialog items and the menu bar, for the default dialog and
// frame procedures.
#pragma once

#include <os2.h>

namespace pm {

// A key (WM_CHAR parameters) that reached the dialog or frame hwnd unused:
// true when a mnemonic or the menu bar took it.
bool HandleMnemonicKey(HWND hwnd, MPARAM mp1, MPARAM mp2);

}  // namespace pm
