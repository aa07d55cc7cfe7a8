#include "syslevel/syslevel.h"

#include <array>
#include <cstring>

namespace {

// Offsets inside the level record.
constexpr ULONG kKindAt = 2;
constexpr ULONG kVersionAt = 3;
constexpr ULONG kModifyAt = 4;
constexpr ULONG kCurrentCsdAt = 7;
constexpr ULONG kPreviousCsdAt = 15;
constexpr ULONG kCsdSize = 7;
constexpr ULONG kTitleAt = 23;
constexpr ULONG kTitleSize = 80;
constexpr ULONG kIdAt = 103;
constexpr ULONG kIdSize = 9;
constexpr ULONG kRefreshAt = 112;
constexpr ULONG kTypeAt = 113;
constexpr ULONG kTypeSize = 6;

using LevelRecord = std::array<BYTE, kSyslevelRecordSize>;

// The record offset is unsigned 32-bit: the large-file seek takes all of it.
APIRET SeekTo(HFILE hf, ULONG offset) {
  LONGLONG position = 0;
  return DosSetFilePtrL(hf, offset, FILE_BEGIN, &position);
}

// Reads up to size bytes; a short read leaves the rest as it was (cleared by
// the caller).
APIRET ReadSome(HFILE hf, PVOID buffer, ULONG size) {
  ULONG got = 0;
  return DosRead(hf, buffer, size, &got);
}

// A digit stored as a number; values above 9 give the characters after '9'.
BYTE Digit(BYTE value) { return static_cast<BYTE>('0' + value); }

struct Field {
  BYTE digits[2];     // for the digit queries
  const BYTE* bytes;  // the produced bytes
  ULONG length;
};

// False for an unknown query type.
bool SelectField(const LevelRecord& record, ULONG type, Field& field) {
  field.bytes = field.digits;
  switch (type) {
    case QLD_MAJOR_VERSION:
      field.digits[0] = Digit(record[kVersionAt] >> 4);
      field.length = 1;
      return true;
    case QLD_MINOR_VERSION:
      field.digits[0] = Digit(record[kVersionAt] & 0x0F);
      field.digits[1] = Digit(record[kModifyAt]);
      field.length = 2;
      return true;
    case QLD_REVISION:
      field.digits[0] = Digit(record[kRefreshAt]);
      field.length = 1;
      return true;
    case QLD_KIND:
      field.bytes = record.data() + kKindAt;
      field.length = 1;
      return true;
    case QLD_CURRENT_CSD:
      field.bytes = record.data() + kCurrentCsdAt;
      field.length = kCsdSize;
      return true;
    case QLD_PREVIOUS_CSD:
      field.bytes = record.data() + kPreviousCsdAt;
      field.length = kCsdSize;
      return true;
    case QLD_TITLE:
      field.bytes = record.data() + kTitleAt;
      field.length = kTitleSize;
      return true;
    case QLD_ID:
      field.bytes = record.data() + kIdAt;
      field.length = kIdSize;
      return true;
    case QLD_TYPE:
      field.bytes = record.data() + kTypeAt;
      field.length =
          static_cast<ULONG>(strnlen(reinterpret_cast<const char*>(field.bytes), kTypeSize));
      return true;
    default:
      return false;
  }
}

}  // namespace

APIRET LvlQueryLevelFileData(HFILE hf, ULONG ulType, PVOID pBuffer, ULONG cbBuffer,
                             PULONG pcbActual) {
  BYTE offsetBytes[4] = {};
  APIRET rc = SeekTo(hf, kSyslevelRecordOffsetField);
  if (rc == NO_ERROR) rc = ReadSome(hf, offsetBytes, sizeof offsetBytes);
  if (rc != NO_ERROR) return rc;
  const ULONG recordOffset = ULONG{offsetBytes[0]} | ULONG{offsetBytes[1]} << 8 |
                             ULONG{offsetBytes[2]} << 16 | ULONG{offsetBytes[3]} << 24;
  rc = SeekTo(hf, recordOffset);
  if (rc != NO_ERROR) return rc;

  if (pBuffer == nullptr) return ERROR_INVALID_PARAMETER;

  LevelRecord record{};  // a short read leaves zeros, never stale bytes
  rc = ReadSome(hf, record.data(), record.size());
  if (rc != NO_ERROR) return rc;

  Field field{};
  if (!SelectField(record, ulType, field)) return ERROR_INVALID_PARAMETER;
  if (pcbActual != nullptr) *pcbActual = field.length;
  if (cbBuffer < field.length) return ERROR_INSUFFICIENT_BUFFER;
  std::memcpy(pBuffer, field.bytes, field.length);
  return NO_ERROR;
}
