// Reader for SYSLEVEL files, which describe an installed system component:
// a 37-byte header whose last field points at one 119-byte level record.
#pragma once

#include <os2.h>

// Query types of LvlQueryLevelFileData.
#define QLD_MAJOR_VERSION 1  // '0' + major version digit
#define QLD_MINOR_VERSION 2  // minor version digit, then modification digit
#define QLD_REVISION 3       // refresh digit
#define QLD_KIND 4           // the kind byte as stored
#define QLD_CURRENT_CSD 5    // current service level, 7 characters
#define QLD_PREVIOUS_CSD 6   // previous service level, 7 characters
#define QLD_TITLE 7          // product title, 80 characters
#define QLD_ID 8             // component id, 9 characters
#define QLD_TYPE 9           // type text without its terminator

constexpr ULONG kSyslevelHeaderSize = 37;
constexpr ULONG kSyslevelRecordOffsetField = 33;  // ULONG, little-endian
constexpr ULONG kSyslevelRecordSize = 119;

// Copies one field of the level record of the open file hf into pBuffer (not
// NUL-terminated). Returns 0, the code of a failing seek or read, 87 for a
// missing buffer or an unknown type, or 122 when cbBuffer is too small (then
// nothing is written). *pcbActual, when given, receives the field's length
// also on 122. A file shorter than its header or record reads as zeros.
APIRET LvlQueryLevelFileData(HFILE hf, ULONG ulType, PVOID pBuffer, ULONG cbBuffer,
                             PULONG pcbActual);
