// File-name patterns: ';' separates patterns, '*' stands for any run of
// characters, '?' for exactly one character (UTF-8); letters compare without
// regard to case as the platform folds path names, bytes that are not UTF-8
// exactly.
#pragma once

#include <os2.h>

#define PATTERN_MAX 259  // a longer single pattern matches nothing

// 1 when any pattern of the text matches the name, else 0.
LONG MatchMultiFilter(PCSZ patterns, PCSZ name);
// 1 match, 0 no match, -1 pattern longer than PATTERN_MAX. len is the
// pattern's length (it need not be NUL-terminated).
LONG MatchFilter(PCSZ pattern, ULONG len, PCSZ name);
// 1 when a single pattern of the text is longer than PATTERN_MAX: the
// receivers refuse such a text before a search starts.
LONG PatternTooLong(PCSZ patterns);
// 1 and *pos just after the leftmost occurrence of the literal piece (which
// may hold '?') at or after *pos; else 0 and *pos unchanged.
LONG mystrcspn(PCSZ name, PCSZ piece, ULONG pieceLen, PULONG pos);
// First case-blind (ASCII) occurrence of sought in text, or nullptr; an empty
// sought text is never found.
PCSZ stristr(PCSZ text, PCSZ sought);
