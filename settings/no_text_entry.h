// The text list's "no search text" entry in every language: each language
// module names it in its own words (text 1112), and the settings file keeps
// the English " (none)". Any of them in the entry, the list or a stored
// history means that a search looks for no text.
#pragma once

#include <os2.h>

// True for " (none)" and for text 1112 of each language module that loads.
BOOL IsNoTextEntry(PCSZ text);
