/*
 * Formats the header, entry lines and summary of an archive listing as text ending in CR LF. The
 * functions keep no state and do no file access; they work from entries already read, so the
 * caller sets the order of the pieces. ListingLine takes its short codes from HostName and
 * MethodName and caps its numbers to keep the columns bounded.
 */
#include "unzip_listing.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace ziparchive {

namespace {

const char* HostName(uint8_t host) {
  switch (host) {
    case kHostFat:
      return "fat";
    case 1:
      return "ami";
    case 2:
      return "vms";
    case kHostUnix:
      return "unx";
    case 4:
      return "cms";
    case 5:
      return "atr";
    case kHostHpfs:
      return "hpf";
    case 7:
      return "mac";
    case kHostNtfs:
      return "ntf";
    case kHostVfat:
      return "vft";
    case kHostMacOsX:
      return "osx";
    default:
      return "???";
  }
}

std::string MethodName(const Entry& e) {
  switch (e.method) {
    case 0:
      return "stor";
    // Bits 1 and 2 of the flags tell the compression level: flags 4 gives index 2, "defF".
    case 8: {
      static const char* kLevels[] = {"defN", "defX", "defF", "defS"};
      return kLevels[(e.flags >> 1) & 3];
    }
    case 9:
      return "d64N";
    case 12:
      return "bzp2";
    case 14:
      return "lzma";
    default: {
      char buf[8];
      // The remainder keeps the text at four characters: method 93 becomes "u093".
      std::snprintf(buf, sizeof buf, "u%03u", static_cast<unsigned>(e.method % 1000));
      return buf;
    }
  }
}

std::string OneLine(std::string_view text) {
  std::string out(text);
  // Control characters, line breaks among them, would split the header line. Bytes from 0x20 up
  // pass unchanged, so UTF-8 text survives.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  return out;
}

}  // namespace

std::string ListingHeader(std::string_view archiveName, uint64_t archiveSize, size_t entryCount) {
  return "Archive:  " + OneLine(archiveName) + "   " + std::to_string(archiveSize) + " bytes   " +
         std::to_string(entryCount) + " files\r\n";
}

std::string ListingLine(const Entry& e) {
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  uint8_t attrs = e.DosAttributes();
  // Seven flag columns and a terminator. A file with attributes 0x21, read-only plus archive,
  // shows as "-r--a--".
  char attrText[8] = {e.IsDirectory() ? 'd' : '-', 'r',
                      (attrs & 0x01) ? '-' : 'w',  '-',
                      (attrs & 0x20) ? 'a' : '-',  (attrs & 0x02) ? 'h' : '-',
                      (attrs & 0x04) ? 's' : '-',  '\0'};
  // Packed date: five bits of day, four of month, seven of years since 1980. 0x5821 gives day 1,
  // month 1 and 44 years, so 1 January 2024.
  unsigned day = e.dosDate & 31, month = (e.dosDate >> 5) & 15, year = 1980 + (e.dosDate >> 9);
  unsigned hour = (e.dosTime >> 11) & 31, minute = (e.dosTime >> 5) & 63;
  // The extended time stamp holds the true modification time, also before
  // 1980 where the packed date cannot go; shown in local time as unzip does.
  std::tm local{};
  time_t unixTime = static_cast<time_t>(e.unixTime);
  // If the conversion to local time fails, the values from the packed date stay in use.
  if (e.hasUnixTime && localtime_r(&unixTime, &local)) {
    day = static_cast<unsigned>(local.tm_mday);
    month = static_cast<unsigned>(local.tm_mon + 1);
    year = static_cast<unsigned>(local.tm_year + 1900);
    hour = static_cast<unsigned>(local.tm_hour);
    minute = static_cast<unsigned>(local.tm_min);
  }
  // The four month bits can also hold 0 or 13 to 15, which would index outside the table.
  const char* monthName = month >= 1 && month <= 12 ? kMonths[month - 1] : "???";
  unsigned long long size = std::min<uint64_t>(e.size, kMaxListedSize);
  unsigned long long csize = std::min<uint64_t>(e.compressedSize, kMaxListedCompressedSize);
  // The version is stored as ten times the number shown: 20 prints as "2.0". Its major part is
  // capped at 9 to stay one digit.
  char line[128];
  // Widths are fixed; every field is bounded above, so the line fits.
  std::snprintf(line, sizeof line, "%s  %u.%u %s   %9llu %c%c %8llu %s %02u-%s-%02u %02u:%02u ",
                attrText, std::min(e.version / 10u, 9u), e.version % 10u, HostName(e.host), size,
                e.encrypted ? (e.text ? 'T' : 'B') : (e.text ? 't' : 'b'),
                e.hasExtraField ? 'x' : '-', csize, MethodName(e).c_str(), day % 100, monthName,
                year % 100, hour % 100, minute % 100);
  // The name is appended outside the fixed buffer, so its length is not limited by it.
  return line + DisplayName(e.storedName) + "\r\n";
}

std::string ListingSummary(const std::vector<Entry>& entries) {
  uint64_t size = 0, csize = 0;
  for (const auto& e : entries) {
    // The totals add the real sizes, not the capped ones shown in the lines.
    size += e.size;
    csize += e.compressedSize;
  }
  char ratio[16];
  // Space saved in percent: 1000 bytes packed into 250 give 75.0%. The figure is negative when
  // packing made the data larger, and the test for zero avoids a division by zero.
  double r = size ? 100.0 * (1.0 - static_cast<double>(csize) / static_cast<double>(size)) : 0.0;
  std::snprintf(ratio, sizeof ratio, "%.1f%%", r);
  return std::to_string(entries.size()) + " files, " + std::to_string(size) +
         " bytes uncompressed, " + std::to_string(csize) + " bytes compressed:  " + ratio + "\r\n";
}

}  // namespace ziparchive
