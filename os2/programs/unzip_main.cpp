// unzip.exe: the host's Info-ZIP unzip behind OS/2 paths.
//
//   unzip.exe -Z -l ARCHIVE        the long listing in the layout the program
//                                  reads (unzip_listing.h), unzip's warnings
//                                  after the entries, unzip's result code
//   unzip.exe [opts] -d DIR ARCHIVE [MEMBER...]
//                                  extraction; '\' in member paths is a
//                                  directory separator; nothing is written
//                                  outside DIR
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host_spawn.h"
#include "program_support.h"
#include "unzip_extract.h"
#include "unzip_listing.h"
#include "zip_directory.h"

namespace {

constexpr const char* kProgram = "unzip";
constexpr const char* kHostUnzip = "/usr/bin/unzip";
constexpr int kSevereError = 3;
constexpr int kBadOptions = 10;

void WriteOut(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// Lines of zipinfo's own listing that our listing replaces: its header, its
// entry lines and its summary. Everything else is a message to pass on.
bool IsZipinfoListingLine(const std::string& line) {
  if (line.rfind("Archive:", 0) == 0 || line.rfind("Zip file size:", 0) == 0) return true;
  if (line.size() > 12 && (line[0] == '-' || line[0] == 'd' || line[0] == 'l' || line[0] == '?') &&
      line.find_first_not_of("-rwxahsdlstST?", 1) >= 7)
    return true;
  size_t digits = line.find_first_not_of("0123456789");
  return digits > 0 && digits != std::string::npos &&
         (line.compare(digits, 7, " files,") == 0 || line.compare(digits, 6, " file,") == 0);
}

int List(const std::string& archive) {
  std::string host;
  if (programs::HostPathExisting(archive, host) != NO_ERROR) {
    std::fprintf(stderr, "zipinfo:  cannot find or open %s.\n", archive.c_str());
    return 9;
  }
  hostspawn::Captured run;
  if (!hostspawn::RunCaptured({kHostUnzip, "-Z", "-l", host}, {}, run)) {
    programs::Complain(kProgram, std::string("cannot start ") + kHostUnzip);
    return kSevereError;
  }
  if (run.code >= 2) {
    // No usable listing: unzip's own words and code.
    WriteOut(run.out);
    std::fwrite(run.err.data(), 1, run.err.size(), stderr);
    return run.code;
  }
  std::vector<ziparchive::Entry> entries;
  std::string error;
  if (!ziparchive::ReadDirectory(host, entries, error)) {
    programs::Complain(kProgram, archive + ": " + error);
    return kSevereError;
  }
  struct stat st {};
  stat(host.c_str(), &st);
  std::string listing =
      ziparchive::ListingHeader(archive, static_cast<uint64_t>(st.st_size), entries.size());
  for (const auto& e : entries) listing += ziparchive::ListingLine(e);
  // unzip's messages name the host path; the program knows the archive by its OS/2 path.
  for (const std::string* text : {&run.out, &run.err}) {
    for (auto line : Lines(*text)) {
      if (IsZipinfoListingLine(line) || line.empty()) continue;
      for (size_t at = 0; (at = line.find(host, at)) != std::string::npos; at += archive.size())
        line.replace(at, host.size(), archive);
      listing += line + "\r\n";
    }
  }
  listing += ziparchive::ListingSummary(entries);
  WriteOut(listing);
  return run.code;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::vector<std::string> args = programs::TailArguments(argc, argv);
    bool zipinfo = false;
    std::string directory, archive, password;
    std::vector<std::string> options, members;
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (archive.empty() && a.size() > 1 && a[0] == '-') {
        if (a == "-Z") {
          zipinfo = true;
        } else if (a == "-d" || a == "-P") {
          if (i + 1 >= args.size()) {
            programs::Complain(kProgram, "option " + a + " needs a value");
            return kBadOptions;
          }
          (a == "-d" ? directory : password) = args[++i];
        } else {
          options.push_back(a);
        }
      } else if (archive.empty()) {
        archive = a;
      } else {
        members.push_back(a);
      }
    }
    if (archive.empty()) {
      programs::Complain(kProgram,
                         "usage: unzip -Z -l ARCHIVE | unzip [-d DIR] ARCHIVE [MEMBER...]");
      return kBadOptions;
    }
    if (zipinfo) return List(archive);
    unzipadapter::Request request;
    request.archive = archive;
    request.directory = directory;
    request.members = members;
    request.options = options;
    request.password = password;
    return unzipadapter::Extract(request);
  } catch (...) {
    programs::Complain(kProgram, "out of memory");
    return kSevereError;
  }
}
