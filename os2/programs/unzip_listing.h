// The long archive listing that the program parses by column (1-based):
//
//   1       "-" file, "d" directory
//   2..7    attributes: 2 "r", 3 "w" writable, 4 "-", 5 "a" archived,
//           6 "h" hidden, 7 "s" system ("-" where a bit is clear)
//   10..12  version needed to extract, 14..16 the archiver's system ("fat", "unx", ...)
//   20..28  uncompressed size, right-aligned
//   30..31  "t" text / "b" binary ("T"/"B" encrypted), "x" extra field / "-"
//   33..40  compressed size, right-aligned
//   42..45  method ("stor", "defN", ...)
//   47..48  day, 50..52 English month, 54..55 two-digit year (dd-Mmm-yy), from the
//           extended time stamp when the member has one, else the packed DOS date
//   57..58  hour, 60..61 minute (HH:MM)
//   63..    member path, '/' between directories, to the end of the line
//
// Every line ends in CR LF. The columns never move: a size beyond its field is
// written as the largest value the field holds (999999999 and 99999999).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zip_directory.h"

namespace ziparchive {

constexpr uint64_t kMaxListedSize = 999999999;
constexpr uint64_t kMaxListedCompressedSize = 99999999;

std::string ListingHeader(std::string_view archiveName, uint64_t archiveSize, size_t entryCount);
std::string ListingLine(const Entry& entry);
std::string ListingSummary(const std::vector<Entry>& entries);

}  // namespace ziparchive
