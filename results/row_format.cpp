// Formatting of one hit into the fields and sort keys of its row.
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "results/results.h"

namespace {

constexpr const char* kUnits[] = {"B ", "KB", "MB", "GB", "TB", "PB", "EB"};
constexpr int kUnitGB = 3;
constexpr int kUnitTB = 4;
constexpr LONG kLastGBHighWord = 103;  // high / 4 <= 25

// Sizes of 4 GiB and more: the value in the unit chosen by the high word,
// with one decimal below 10 ("4.3" GB) and whole numbers up to 999; larger
// values (beyond 999 TB) show "999", the most the three characters hold.
void LargeShortNumber(uint64_t size, int unit, PSZ out) {
  double divisor = unit == kUnitGB ? 1e9 : 1e12;
  double value = static_cast<double>(size) / divisor;
  if (value < 9.95) {
    std::snprintf(out, 4, "%3.1f", value);
  } else {
    uint64_t whole = size / static_cast<uint64_t>(divisor);
    if (whole > 999) whole = 999;
    std::snprintf(out, 4, "%3u", static_cast<unsigned>(whole));
  }
}

// Rows are formatted once per hit while a search streams them in: the small
// numbers are written digit by digit rather than through the formatted-output
// machinery, with the same results.
PSZ PutDigits(PSZ at, unsigned value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    at[i] = static_cast<CHAR>('0' + value % 10);
    value /= 10;
  }
  return at + width;
}

// Appends text to out[at], never past limit - 1 characters.
size_t Append(PSZ out, size_t at, size_t limit, PCSZ text) {
  if (at + 1 >= limit) return at;
  size_t n = strnlen(text, limit - 1 - at);
  std::memcpy(out + at, text, n);
  return at + n;
}

}  // namespace

int SizeToStringL(PSZ text, ULONG low, LONG high) {
  uint64_t value = high <= 0 ? static_cast<uint32_t>(low)
                             : (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | low;
  // At most 19 digits for a signed size; the buffer holds 20 characters.
  auto [end, ec] = std::to_chars(text, text + 19, value);
  *(ec == std::errc() ? end : text) = '\0';
  return 0;
}

void GroupThousands(PCSZ digits, PSZ out, ULONG cbOut) {
  size_t n = std::strlen(digits);
  size_t at = 0;
  for (size_t i = 0; i < n && at + 1 < cbOut; ++i) {
    if (i > 0 && (n - i) % 3 == 0) {
      if (at + 2 >= cbOut) break;  // no room for the comma and a digit: cut here
      out[at++] = ',';
    }
    out[at++] = digits[i];
  }
  if (cbOut) out[at] = '\0';
}

void FormatRowFields(const HitRecord& record, RowFields& out) {
  const FDATE& d = record.fdateLastWrite;
  const FTIME& t = record.ftimeLastWrite;
  // The fields' bit widths bound them: day, month, hours and minutes have
  // two digits, the year (1980-2107) four.
  unsigned year = 1980u + d.year, month = d.month, day = d.day;
  PSZ p = PutDigits(out.date, day, 2);
  *p++ = '/';
  p = PutDigits(p, month, 2);
  *p++ = '/';
  *PutDigits(p, year, 4) = '\0';
  *PutDigits(PutDigits(PutDigits(out.dateKey, year, 4), month, 2), day, 2) = '\0';
  p = PutDigits(out.time, t.hours, 2);
  *p++ = ':';
  *PutDigits(p, t.minutes, 2) = '\0';

  uint64_t size = static_cast<uint64_t>(record.cbFile);
  ULONG low = static_cast<ULONG>(size & 0xFFFFFFFFu);
  LONG high = static_cast<LONG>(size >> 32);
  if (high > 0) {
    int unit = high <= kLastGBHighWord ? kUnitGB : kUnitTB;
    LargeShortNumber(size, unit, out.number);
    std::strcpy(out.unit, kUnits[unit]);
  } else {
    ULONG value = low;
    int k = 0;
    while (value > 999) {
      value /= 1000;
      ++k;
    }
    // Right-aligned in three characters, as "%3i".
    int width = value > 99 ? 3 : value > 9 ? 2 : 1;
    std::memset(out.number, ' ', 3 - static_cast<size_t>(width));
    *PutDigits(out.number + 3 - width, value, width) = '\0';
    std::strcpy(out.unit, kUnits[k]);
  }
  CHAR digits[21];
  SizeToStringL(digits, low, high);
  GroupThousands(digits, out.exact, sizeof out.exact);
  // The size key: the digits, zero-padded to 16 (a larger size keeps all).
  size_t n = std::strlen(digits);
  size_t pad = n < 16 ? 16 - n : 0;
  std::memset(out.sizeKey, '0', pad);
  std::memcpy(out.sizeKey + pad, digits, n + 1);
}

void ComposeRowText(const RowFields& f, PCSZ line, PSZ out, ULONG cbOut) {
  // A path that does not fit is cut: the row store reads no more back.
  size_t limit = cbOut < kRowTextSize ? cbOut : kRowTextSize;
  if (limit == 0) return;
  PCSZ parts[] = {f.date, "\t", f.time, "\t", f.number, "\t", f.unit, "\t", f.exact, "\t", line};
  size_t at = 0;
  for (PCSZ part : parts) at = Append(out, at, limit, part);
  out[at] = '\0';
}

int SplitRowFields(PSZ text, PSZ fields[7]) {
  int count = 0;
  PSZ p = text;
  while (count < 7) {
    fields[count++] = p;
    PSZ tab = std::strchr(p, '\t');
    if (!tab) break;
    *tab = '\0';
    p = tab + 1;
  }
  for (int i = count; i < 7; ++i) fields[i] = nullptr;
  return count;
}
