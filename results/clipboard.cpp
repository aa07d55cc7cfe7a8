// Copying a path to the clipboard as plain text.
#include <cstring>

#include "results/results.h"

namespace {
constexpr ULONG kClipBlockSize = 262;  // 261 characters and the terminator
}

void PutItemToClipBoard(PCSZ text) {
  // The clipboard keeps its own copy of the text, so a block on the stack
  // serves as the block handed over. Longer texts are cut at 261 characters.
  CHAR block[kClipBlockSize];
  std::strncpy(block, text ? text : "", kClipBlockSize - 1);
  block[kClipBlockSize - 1] = '\0';
  HAB habHere = WinQueryAnchorBlock(HWND_DESKTOP);
  if (!WinOpenClipbrd(habHere)) return;
  WinEmptyClipbrd(habHere);
  WinSetClipbrdData(habHere, reinterpret_cast<uintptr_t>(block), CF_TEXT, CFI_POINTER);
  WinCloseClipbrd(habHere);
}
