// The settings file Delvix.ini beside the program: a byte record of the
// program's own format with big-endian numbers. The first 60 bytes are
// fixed; NUL-terminated strings and two lists follow.
#pragma once

#include <os2.h>

#include "settings/settings_store.h"

// Readini results.
constexpr ULONG kIniOk = 0;
constexpr ULONG kIniCannotOpen = 1;
constexpr ULONG kIniCannotRead = 2;
constexpr ULONG kIniTooShort = 3;

constexpr ULONG kIniFixedSize = 60;  // the shortest file that is read

// The longest record the settings allow: the fixed part, two empty reserved
// strings, two flag bytes, four full-length texts, 16 names and 15 search
// texts with their terminators and list ends, OutputDir and the two end bytes.
constexpr ULONG kIniMaxRecord = kIniFixedSize + 2 + 2 + 4 * kSettingTextSize +
                                kHistorySlots * kFileNameSlotSize + 1 +
                                (kHistorySlots - 1) * kFileTextSlotSize + 1 + kSettingTextSize + 2;
static_assert(kIniMaxRecord == 4347);

// Files of up to 1340 bytes are read whole, as older versions did; the
// limit is raised to the longest record so that no history entry written by
// Writeini is lost on the next start. Bytes beyond it are ignored.
constexpr ULONG kIniReadLimit = kIniMaxRecord;

// First call (IniFirstPass set): the header, bytes 0-21. Later calls: the
// rest, entering the stored histories into the dialog's boxes 500 and 501.
ULONG Readini(LHANDLE hwndDlg);
// Writes the whole store; reports its own failures.
void Writeini();
void LoadIniDefaults();
// The two halves of LoadIniDefaults. The header's (position, flags, column
// set, language) stand in for a first pass that found no file: the language
// is chosen and the window applies the flags before the second pass. The
// rest (column dividers, which need cxChar, drive map, programs, histories)
// stand in for a failed second pass and leave the flags in force alone.
void LoadIniHeaderDefaults();
void LoadIniBodyDefaults();
// The corruption signal: 100 Hz for 200 ms.
void Corruptini();

// The pass flag of Readini; tests reset it to read a first pass again.
extern BYTE IniFirstPass;
