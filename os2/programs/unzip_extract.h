// Extraction for unzip.exe, on libzip in this process. Each member argument
// is an exact member path ('/' and '\' alike), never a pattern: of entries
// with that name the last in the archive is taken, as unzip's overwriting
// leaves it. The data goes below DIR: "..", "." and drive or root prefixes
// are dropped and no symbolic link on the way is followed. It is written to
// a temporary name, its byte count checked against the entry, and renamed
// into place only then; a failure leaves an older copy as it was.
// An encrypted entry without the right password (-P) is skipped with a
// message, never asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace unzipadapter {

struct Request {
  std::string archive;               // OS/2 path
  std::string directory;             // OS/2 path; empty: the current directory
  std::vector<std::string> members;  // empty: every entry
  std::string password;              // -P, empty when not given
  // Polled between blocks of data: nonzero ends the extraction (result 80,
  // the temporary file removed). For callers in a process of their own.
  const volatile int32_t* cancel = nullptr;
};

// The long listing of unzip -Z -l (unzip_listing.h) into listing; unzip's
// result code (0, 1 with the warning, 3, 9).
int List(const std::string& archive, std::string& listing);

// Returns unzip's result code: 0 success, 1 warnings, 3 a severe error (such
// as a refused path), 9 no archive, 11 a member not found, 50 the disk is
// full, 80 cancelled, 82 only encrypted members that could not be decrypted.
int Extract(const Request& request);

}  // namespace unzipadapter
