// Formatting of one hit into the fields and sort keys of its row.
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

}  // namespace

int SizeToStringL(PSZ text, ULONG low, LONG high) {
  if (high <= 0) {
    std::snprintf(text, 20, "%" PRIu32, static_cast<uint32_t>(low));
    return 0;
  }
  uint64_t value = (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | low;
  std::snprintf(text, 20, "%" PRIu64, value);  // at most 19 digits for a signed size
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
  int year = 1980 + d.year;
  std::snprintf(out.date, sizeof out.date, "%02i/%02i/%4i", static_cast<int>(d.day),
                static_cast<int>(d.month), year);
  std::snprintf(out.dateKey, sizeof out.dateKey, "%4i%02i%02i", year, static_cast<int>(d.month),
                static_cast<int>(d.day));
  std::snprintf(out.time, sizeof out.time, "%02i:%02i", static_cast<int>(t.hours),
                static_cast<int>(t.minutes));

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
    std::snprintf(out.number, sizeof out.number, "%3i", static_cast<int>(value));
    std::strcpy(out.unit, kUnits[k]);
  }
  CHAR digits[21];
  SizeToStringL(digits, low, high);
  GroupThousands(digits, out.exact, sizeof out.exact);
  std::snprintf(out.sizeKey, sizeof out.sizeKey, "%016" PRIu64, size);
}

void ComposeRowText(const RowFields& f, PCSZ line, PSZ out, ULONG cbOut) {
  // A path that does not fit is cut: the row store reads no more back.
  ULONG limit = cbOut < kRowTextSize ? cbOut : kRowTextSize;
  std::snprintf(out, limit, "%s\t%s\t%s\t%s\t%s\t%s", f.date, f.time, f.number, f.unit, f.exact,
                line);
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
