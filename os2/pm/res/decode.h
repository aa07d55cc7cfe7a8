// Decoders of the compiled resource formats (see os2/rc/resimage.h), apart
// from how the bytes were found, so that damaged data can be tested directly.
// Each returns false, leaving out empty, when the bytes do not hold exactly
// one well-formed resource of its kind.
#pragma once

#include <cstddef>

#include "templates.h"

namespace os2res {

bool DecodeDialog(const BYTE* data, size_t size, DlgTemplate& out);
bool DecodeMenu(const BYTE* data, size_t size, std::vector<MenuItem>& out);
bool DecodeAccelTable(const BYTE* data, size_t size, std::vector<AccelEntry>& out);
bool DecodeHelpTable(const BYTE* data, size_t size, std::vector<HelpTableEntry>& out);
bool DecodeHelpSubTable(const BYTE* data, size_t size, std::vector<HelpSubItem>& out);

// Copies a compiled text into a caller's buffer the way WinLoadString does:
// at most cchMax - 1 bytes, never splitting a UTF-8 character, then a NUL.
// Returns the number of bytes copied (0 and nothing written when cchMax < 1).
LONG CopyText(const char* text, size_t length, LONG cchMax, PSZ buffer);

}  // namespace os2res
