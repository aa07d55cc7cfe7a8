// Texts the search engine shows, by language text number. This small English
// table stands in until the language module takes over.
#pragma once

#include <os2.h>

// The text of the given number; an unknown number gives an empty text.
PCSZ GetMsgString(ULONG id);
// A short text for a platform return code.
PCSZ ErrorCodeAsText(APIRET rc);
