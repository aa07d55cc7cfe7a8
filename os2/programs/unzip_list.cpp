/*
 * Builds the complete text listing of an archive in memory and returns a result code. The archive
 * is opened and its directory read before listing is touched, so a failure leaves the caller's
 * string as it was; after that come the header, one line per entry, the warning if there is one,
 * and the summary.
 */
#include <sys/stat.h>

#include <string>
#include <vector>

#include "program_support.h"
#include "unzip_extract.h"
#include "unzip_listing.h"
#include "zip_directory.h"

namespace unzipadapter {

namespace {

constexpr const char* kProgram = "unzip";
constexpr int kWarning = 1;
constexpr int kSevereError = 3;
constexpr int kNoArchive = 9;

}  // namespace

int List(const std::string& archive, std::string& listing) {
  std::string host, error;
  ziparchive::Archive zip;
  if (programs::HostPathExisting(archive, host) != NO_ERROR ||
      !ziparchive::Open(host, ZIP_RDONLY, zip, error)) {
    programs::Complain("zipinfo",
                       "cannot find or open " + archive + (error.empty() ? "" : ": ") + error);
    return kNoArchive;
  }
  std::vector<ziparchive::Entry> entries;
  if (!ziparchive::ReadDirectory(zip, entries, error)) {
    programs::Complain(kProgram, archive + ": " + error);
    return kSevereError;
  }
  // Zeroed first, so that a failing stat lists the size as 0.
  struct stat st {};
  stat(host.c_str(), &st);
  listing = ziparchive::ListingHeader(archive, static_cast<uint64_t>(st.st_size), entries.size());
  for (const auto& e : entries) listing += ziparchive::ListingLine(e);
  int code = 0;
  if (zip.prefix) {
    // As unzip words it, with the archive's OS/2 path.
    listing +=
        "warning [" + archive + "]:  " + std::to_string(zip.prefix) +
        " extra bytes at beginning or within zipfile\r\n  (attempting to process anyway)\r\n";
    // The warning changes only the result code; the listing is still finished with its summary.
    code = kWarning;
  }
  listing += ziparchive::ListingSummary(entries);
  return code;
}

}  // namespace unzipadapter
